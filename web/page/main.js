// The page's modules, started: each part sets itself up as it is imported (its buttons, keys and
// listeners); then the game's module is loaded, and the site kept for offline play.
import { canvas, state } from './shared.js';
import './test-hooks.js';
import './sound.js';
import './keys.js';
import './pads.js';
import './touch.js';
import './toolbar.js';
import './share.js';
import { startGame } from './start.js';
import { keepOffline } from './install.js';

// The page's first script checks that this ran (a module that cannot be loaded stops them all).
window.sgPageRan = true;
startGame();
if (!state.startFailed) keepOffline();
canvas.focus();
