// The web host's calls into the page's script: each a line of JavaScript on Module.sgPage.
#include "host/web/page.hpp"

#include <emscripten.h>

// clang-format off
EM_JS(void, sg_page_present, (const uint32_t* rgba, int width, int height, int x, int y, int w,
                              int h), {
  Module.sgPage.present(rgba, width, height, x, y, w, h);
});
// A double keeps the fraction of a millisecond, which WebHost::raw_us turns into microseconds.
EM_JS(double, sg_page_now_ms, (), { return performance.now(); });
// At 13:05:07.890 this gives ((13 * 60 + 5) * 60 + 7) * 100 + 89 = 4710789, which
// browser_time_of_day splits back into its four fields.
EM_JS(int, sg_page_time_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
         Math.floor(d.getMilliseconds() / 10);
});
EM_JS(double, sg_page_audio_seconds, (), { return Module.sgPage.audioSeconds(); });
EM_JS(int, sg_page_audio_rate, (), { return Module.sgPage.audioRate(); });
EM_JS(void, sg_page_wake_audio, (), { Module.sgPage.wakeAudio(); });
// The samples are good at this address only during the call: WebHost::feed_sound renders its next
// piece into the same block.
EM_JS(void, sg_page_post_audio, (const float* samples, int count), {
  Module.sgPage.postAudio(samples, count);
});
// Sleeps until the time is up or the page wakes the program early (a key, a button).
EM_JS(void, sg_page_sleep, (int ms), {
  Asyncify.handleSleep(function(wake_up) { Module.sgPage.sleep(ms, wake_up); });
});
EM_JS(void, sg_page_pad_digit, (int digit), { Module.sgPage.padDigit(digit); });
EM_JS(void, sg_page_ended, (int status), { Module.sgPage.ended(status); });
// The size counts UTF-8 bytes, not characters, plus one for the closing zero: "é" takes 2 + 1 = 3.
// An empty text returns null, just as no text does.
EM_JS(char*, sg_page_take_replay, (), {
  const text = Module.sgPage.takeReplay();
  if (!text) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});
// A page without a gameEnded handler is passed over. UTF8ToString makes a script string of its
// own, so the page can keep the recording after the C++ string is gone.
EM_JS(void, sg_page_game_ended, (int won, double score, int handicap, int warhead,
                                 const char* recording), {
  if (Module.sgPage.gameEnded) {
    Module.sgPage.gameEnded({won: won !== 0, score, handicap, warhead,
                             recording: UTF8ToString(recording)});
  }
});
EM_JS(void, sg_page_replay_failed, (const char* reason), {
  Module.sgPage.replayFailed(UTF8ToString(reason));
});
// clang-format on

namespace sg::host::page {

void present(const uint32_t* rgba, int width, int height, Rect changed) {
  sg_page_present(rgba, width, height, changed.x, changed.y, changed.w, changed.h);
}
double now_ms() {
  return sg_page_now_ms();
}
int time_of_day_hundredths() {
  return sg_page_time_of_day();
}
double audio_seconds() {
  return sg_page_audio_seconds();
}
// WebHost::feed_sound asks this at each feed and starts a new speaker when the rate differs from
// the current one's.
int audio_rate() {
  return sg_page_audio_rate();
}
void post_audio(const float* samples, int count) {
  sg_page_post_audio(samples, count);
}
void wake_audio() {
  sg_page_wake_audio();
}
// Page events can run during the sleep, so state read before it may be stale afterwards;
// WebHost::service tests paused() again after each one.
void sleep_ms(int ms) {
  sg_page_sleep(ms);
}
void pad_digit(int digit) {
  sg_page_pad_digit(digit);
}
void ended(int status) {
  sg_page_ended(status);
}
char* take_replay() {
  return sg_page_take_replay();
}
void replay_failed(const std::string& reason) {
  sg_page_replay_failed(reason.c_str());
}

void game_ended(bool won, double score, int handicap, int warhead_size,
                const std::string& recording) {
  sg_page_game_ended(won ? 1 : 0, score, handicap, warhead_size, recording.c_str());
}

}  // namespace sg::host::page
