// The page's panels (help, share) and the phone's menu of the page's buttons: opening and closing
// them, where the focus goes, and the game held still while one covers it.
import { $, canvas, shown, state } from './shared.js';
import { pageHidden } from './program.js';

// The page's buttons from the game's keys (F6, or the phone's menu opening): the first one shown.
export function toPageControls() {
  const first = [...$('toolbar').querySelectorAll('button')].find(shown);
  (first || $('btn-menu')).focus();
}


// The game stands still while a panel or the menu covers it, as while its tab is hidden: the
// module's pause owner takes both as the player looking away, and ends only that pause.
let panelCovers = false;
const coverChanged = () => pageHidden(document.hidden || panelCovers);
function holdForPanel() {
  if (panelCovers || !state.running || state.ended) return;
  panelCovers = true;
  coverChanged();
}
// The player's own pause (the pause button pressed while a panel holds the game): the player's
// choice rules from then on.
export function playerPauses() {
  panelCovers = false;
}
function releasePanel() {
  if (!panelCovers) return;
  panelCovers = false;
  coverChanged();
}
let focusBefore = null;  // where the focus goes back to when a panel closes
export function openPanel(id, opener) {
  closePanels();
  focusBefore = document.activeElement;
  const panel = $(id);
  panel.hidden = false;
  if (opener) opener.setAttribute('aria-expanded', 'true');
  holdForPanel();
  const first = panel.querySelector('button, input');
  if (first) first.focus();
}
// Closes whatever panel is open; whether one was.
export function closePanels() {
  const at = document.activeElement;
  let closed = closeMenu();
  if (closed && $('toolbar').contains(at)) $('btn-menu').focus();
  let focusWasInside = !at || at === document.body;
  for (const id of ['help-panel', 'share-panel']) {
    if (!$(id).hidden) {
      if ($(id).contains(at)) focusWasInside = true;
      $(id).hidden = true;
      closed = true;
    }
  }
  $('btn-help').setAttribute('aria-expanded', 'false');
  if (closed) releasePanel();
  const back = focusBefore;
  focusBefore = null;
  if (closed && focusWasInside) {
    (back && back !== document.body && shown(back) ? back : canvas).focus();
  }
  return closed;
}
export function closeMenu() {
  const open = document.body.classList.contains('menu-open');
  document.body.classList.remove('menu-open');
  $('btn-menu').setAttribute('aria-expanded', 'false');
  if (open) releasePanel();
  return open;
}
$('btn-menu').addEventListener('click', () => {
  const open = !document.body.classList.contains('menu-open');
  closePanels();
  document.body.classList.toggle('menu-open', open);
  $('btn-menu').setAttribute('aria-expanded', String(open));
  if (open) {
    holdForPanel();
    toPageControls();
  }
});
$('btn-help').addEventListener('click', () => openPanel('help-panel', $('btn-help')));
for (const id of ['btn-help-close', 'btn-share-close']) {
  $(id).addEventListener('click', () => {
    closePanels();
    canvas.focus();
  });
}

// Hidden tab: the game stands still, as the window does when it loses focus (if asked).
document.addEventListener('visibilitychange', coverChanged);
