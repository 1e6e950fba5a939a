// The player's choices kept on this device (the sound, for now), and forgotten on request.
const CHOICES_KEY = 'skyward-guard-choices';

export function loadChoices() {
  try {
    return JSON.parse(localStorage.getItem(CHOICES_KEY)) || {};
  } catch (e) {
    return {};  // storage refused (private mode) or a damaged entry: the defaults
  }
}

export function saveChoice(name, value) {
  try {
    localStorage.setItem(CHOICES_KEY, JSON.stringify({ ...loadChoices(), [name]: value }));
  } catch (e) {
    // Not kept; the choice still holds for this visit.
  }
}

export function forgetChoices() {
  try { localStorage.removeItem(CHOICES_KEY); } catch (e) { /* nothing was kept */ }
}
