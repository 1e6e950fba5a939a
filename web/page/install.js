// Installed and offline: the service worker that keeps the site for offline play, the offer of a
// new version that waits (taken on the player's word), and the "Install" button where the
// browser offers to install.
import { $, canvas, test } from './shared.js';

// The service worker keeps the whole site for offline play. It is registered once the first
// picture is drawn and the page is idle: its first fetch of the whole site would otherwise take
// from the page's start. A new build it has fetched whole waits: the page says "A new version
// is ready" with Restart and never loads again by itself (a game may be under way). The player's
// Restart puts the new build in charge and loads the page from it; a page that starts while a
// build waits is given that build whole by the worker.
export function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  const register = () => navigator.serviceWorker.register('skyward-guard-sw.js',
    { updateViaCache: 'none' }).then(watchUpdates,
    (error) => console.warn(`skyward-guard: no offline play: ${error.message || error}`));
  const idle = () => (window.requestIdleCallback
    ? requestIdleCallback(register, { timeout: 2000 }) : setTimeout(register, 500));
  const afterFirstPicture = () => (test.ready ? idle() : requestAnimationFrame(afterFirstPicture));
  afterFirstPicture();
}

function watchUpdates(registration) {
  // Waiting beside a worker in charge (a first install has none, and takes over at once).
  const offerIfWaiting = () => {
    if (registration.waiting && registration.active) offerUpdate(registration);
  };
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    if (worker) worker.addEventListener('statechange', offerIfWaiting);
  });
  offerIfWaiting();
  // This page's build is older than the worker in charge (the player took the new one in
  // another tab): the same offer.
  const controller = navigator.serviceWorker.controller;
  if (controller) {
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => { if (e.data.page !== e.data.current) offerUpdate(registration); };
    controller.postMessage('which-build', [channel.port2]);
  }
}

let updateRegistration = null;
function offerUpdate(registration) {
  updateRegistration = registration;
  $('update').hidden = false;
}
// The player's word: the waiting build is told to take over, and the page loads again as soon
// as it does (the worker in charge until then gives the new page the new build whole already).
$('btn-update').addEventListener('click', () => {
  const waiting = updateRegistration && updateRegistration.waiting;
  if (!waiting) { location.reload(); return; }
  waiting.addEventListener('statechange', () => location.reload(), { once: true });
  waiting.postMessage('take-new-build');
});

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
