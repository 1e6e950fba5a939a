// The page's panels (help, share, your games: modal dialogs) and the phone's menu of the page's buttons:
// opening and closing them, where the focus goes, and the game held still while one covers it.
import { $, canvas, shown, state } from './shared.js';
import { pageHidden, showPaused } from './program.js';

const PANELS = ['help-panel', 'share-panel', 'games-panel'];

// The page's buttons from the game's keys (F6, or the phone's menu opening): the first one shown.
export function toPageControls() {
  const first = [...$('toolbar').querySelectorAll('button')].find(shown);
  (first || $('btn-menu')).focus();
}

// The game stands still while a panel or the menu covers it, as while its tab is hidden: the
// module's pause owner takes both as the player looking away, and ends only that pause (a pause
// the player took meanwhile lasts).
const coverChanged = () => {
  if (!state.ended) pageHidden(document.hidden || state.covered !== '');
  showPaused();
};
function cover(what) {
  const changed = (state.covered !== '') !== (what !== '');
  state.covered = what;
  if (changed) coverChanged();
  else showPaused();
}

let openId = null;  // the open panel's id
let focusBefore = null;  // where the focus goes back to when it closes

export function openPanel(id, opener) {
  closePanels();
  focusBefore = document.activeElement;
  const panel = $(id);
  openId = id;
  if (panel.showModal) panel.showModal();
  else panel.open = true;
  if (opener) opener.setAttribute('aria-expanded', 'true');
  cover('panel');
  // At its top: the focus on its first control (Close, at the top), the text from its start.
  panel.scrollTop = 0;
  const first = panel.querySelector('button, input');
  if (first) first.focus({ preventScroll: true });
}

// The open panel closed (by the page, or by the browser on Esc); the focus back where it was
// when asked. Whether one was open.
function panelClosed(returnFocus) {
  if (!openId) return false;
  const panel = $(openId);
  openId = null;
  if (panel.open) panel.close();
  $('btn-help').setAttribute('aria-expanded', 'false');
  $('btn-games').setAttribute('aria-expanded', 'false');
  cover('');
  const back = focusBefore;
  focusBefore = null;
  if (returnFocus) (back && back !== document.body && shown(back) ? back : canvas).focus();
  return true;
}

// Closes whatever panel or menu is open; whether one was.
export function closePanels() {
  const at = document.activeElement;
  let closed = closeMenu();
  if (closed && $('toolbar').contains(at)) $('btn-menu').focus();
  const focusWasInside = !at || at === document.body || (openId !== null && $(openId).contains(at));
  if (panelClosed(focusWasInside)) closed = true;
  return closed;
}

export function closeMenu() {
  const open = document.body.classList.contains('menu-open');
  document.body.classList.remove('menu-open');
  $('btn-menu').setAttribute('aria-expanded', 'false');
  if (open) cover('');
  return open;
}

for (const id of PANELS) {
  const panel = $(id);
  // The browser says so a moment later (Esc, or the page closing it): only this panel's close
  // is acted on, never the next panel's that opened meanwhile.
  panel.addEventListener('close', () => {
    if (openId === id) panelClosed(true);
  });
  // Tab and Shift+Tab go round the panel's controls, never out of it.
  panel.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab') return;
    const controls = [...panel.querySelectorAll('button, input, a[href]')]
      .filter((c) => !c.disabled && shown(c));
    if (controls.length === 0) return;
    const first = controls[0], last = controls[controls.length - 1];
    const at = document.activeElement;
    if (e.shiftKey && (at === first || !panel.contains(at) || at === panel)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (at === last || !panel.contains(at))) {
      e.preventDefault();
      first.focus();
    }
  });
}

$('btn-menu').addEventListener('click', () => {
  const open = !document.body.classList.contains('menu-open');
  closePanels();
  document.body.classList.toggle('menu-open', open);
  $('btn-menu').setAttribute('aria-expanded', String(open));
  if (open) {
    cover('menu');
    toPageControls();
  }
});
$('btn-help').addEventListener('click', () => openPanel('help-panel', $('btn-help')));
for (const id of ['btn-help-close', 'btn-share-close', 'btn-games-close']) {
  $(id).addEventListener('click', () => {
    closePanels();
    canvas.focus();
  });
}

// Hidden tab: the game stands still, as the window does when it loses focus (if asked).
document.addEventListener('visibilitychange', coverChanged);
