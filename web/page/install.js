// Installed and offline: the service worker that keeps the site for offline play (and takes a
// new build as the page starts), and the "Install" button where the browser offers to install.
import { $, canvas } from './shared.js';

// The service worker keeps the whole site for offline play. A new build it has fetched whole on
// an earlier visit waits: it is taken as the page starts, and the page loads again from it.
export function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  // The first visit's fetch of the whole site waits until the game has started (it would take
  // from the page's start); the look for a waiting build is made at once.
  const register = () => navigator.serviceWorker.register('skyward-guard-sw.js',
    { updateViaCache: 'none' }).catch((error) => console.warn(`skyward-guard: no offline play: ${error.message || error}`));
  const registerSoon = () => (window.requestIdleCallback
    ? requestIdleCallback(register, { timeout: 2000 }) : setTimeout(register, 500));
  if (document.readyState === 'complete') registerSoon();
  else window.addEventListener('load', registerSoon, { once: true });
  navigator.serviceWorker.getRegistration().then((registration) => {
    if (!registration) return;
    const controller = navigator.serviceWorker.controller;
    if (registration.waiting && controller) {
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(),
        { once: true });
      registration.waiting.postMessage('take-new-build');
    } else if (controller) {
      // The new build's worker may have taken over while this page loaded (its files are the
      // old build's still): it says so, and the page loads again, all new.
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => { if (e.data.page !== e.data.current) location.reload(); };
      controller.postMessage('which-build', [channel.port2]);
    }
  }, () => {});
}

// "Install" shows only where the browser offers to install the page, and goes once it has.
let installOffer = null;
window.addEventListener('beforeinstallprompt', (e) => {
  e.preventDefault();
  installOffer = e;
  $('btn-install').hidden = false;
});
window.addEventListener('appinstalled', () => {
  installOffer = null;
  $('btn-install').hidden = true;
});
$('btn-install').addEventListener('click', () => {
  const offer = installOffer;
  installOffer = null;
  $('btn-install').hidden = true;
  if (offer) offer.prompt().catch(() => {});
  canvas.focus();
});
