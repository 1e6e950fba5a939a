// What every part of the page shares: its elements, whether the game's program runs, and the
// test hooks' object (window.sgTest; its hooks are in test-hooks.js).

export const $ = (id) => document.getElementById(id);
export const canvas = $('screen');
export const stage = $('stage');

// The module's runtime is up; the program has ended; the game could not start at all (said by
// the page's first script, skyward-guard-page.js).
export const state = {
  running: false,
  ended: false,
  get startFailed() { return window.sgTest.failure !== null; },
};

// Whether an element takes room on the page (not hidden, not in a closed menu).
export const shown = (element) => element.getClientRects().length > 0;

// Made by the page's first script (so that a failure is told even where no module runs).
export const test = window.sgTest;
