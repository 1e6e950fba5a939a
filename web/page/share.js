// Share this game: the game so far as a link that replays it, copied or handed to the share
// sheet; a link the page is opened with (or given later) replays its game.
import { $, state } from './shared.js';
import { openPanel } from './panels.js';
import { setPendingReplay, startReplay } from './replay.js';

const LINK_MARKER = '#replay=';
// The recording as a link: raw DEFLATE (CompressionStream), base64url, after "#replay=" in
// the page's address. host/recording/record_link.hpp defines the format; the module reads the links.
async function linkTo(recording) {
  const compressed = new Response(new Blob([recording]).stream()
    .pipeThrough(new CompressionStream('deflate-raw')));
  const bytes = new Uint8Array(await compressed.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  const data = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return location.href.split('#')[0] + LINK_MARKER + data;
}
$('btn-share').addEventListener('click', async () => {
  if (!state.running) return;
  const recording = Module.UTF8ToString(Module._sg_web_recording());
  openPanel('share-panel', null);
  const status = $('share-status');
  status.textContent = 'Making the link…';
  const link = await linkTo(recording);
  $('share-link').value = link;
  $('share-link').select();
  status.textContent = `The link (${link.length} characters) replays this game to here.`;
  if (navigator.share) {
    navigator.share({ url: link, title: 'Skyward Guard: a game' }).catch(() => {});
  }
});
$('btn-share-copy').addEventListener('click', () => {
  const link = $('share-link').value;
  const status = $('share-status');
  const copied = () => { status.textContent = 'Link copied.'; };
  const manual = () => {
    $('share-link').select();
    status.textContent = 'Copy the selected link (Ctrl+C).';
  };
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(link).then(copied, manual);
  } else {
    manual();
  }
});
// A link opened on a page already showing the game: it starts again on the linked game.
window.addEventListener('hashchange', () => {
  if (!location.hash.startsWith(LINK_MARKER)) return;
  const link = location.href;
  history.replaceState(null, '', link.split('#')[0]);
  startReplay(link, 'The link');
});


// The game of a shared link the page was opened with is the first start's. The address loses
// the link, so that a reload afterwards starts a new game.
if (location.hash.startsWith(LINK_MARKER)) {
  setPendingReplay(location.href);
  history.replaceState(null, '', location.href.split('#')[0]);
}
