// The few calls the web host makes into the page's modules (web/page/start.js puts them on
// Module.sgPage): the picture, the clocks, the sound and each game that ends.
#pragma once

#include <cstdint>
#include <string>

namespace sg::host::page {

struct Rect {
  int x, y, w, h;
};
// Draws a frame of RGBA pixels (width x height, row-major) on the canvas; only `changed` differs
// from what the canvas shows (the whole frame when its size changes).
void present(const uint32_t* rgba, int width, int height, Rect changed);
// The browser's monotonic clock, in milliseconds (performance.now).
double now_ms();
// The local time of day, in hundredths of a second since midnight.
int time_of_day_hundredths();
// The audio clock in seconds while the page's sound plays; negative while it does not (no
// gesture yet, or no Web Audio): the tones then keep time on now_ms().
double audio_seconds();
// The audio output's sample rate (the rate asked for until the page knows better).
int audio_rate();
// Queues samples (mono floats) for the sound output.
void post_audio(const float* samples, int count);
// The page lets its sound output rest (suspended) after a stretch of silence, when
// audio_seconds() is negative; this asks a resting output to play again. While it wakes, its
// clock runs on from where it stopped and the samples posted meanwhile wait in its queue.
void wake_audio();
// Sleeps, letting the browser run, for about this long or until the page has something for the
// program (a key, a pause): ASYNCIFY unwinds to the browser and rewinds on waking.
void sleep_ms(int ms);
// The gamepad's digit chooser now shows this digit (the page shows it for a moment).
void pad_digit(int digit);
// The program has ended with this status.
void ended(int status);
// A recording the page was asked to replay (UTF-8, malloc'ed, the caller frees); nullptr if none.
char* take_replay();
// A game has ended (not one a recording plays): what it was, and the run's recording to its end
// screen, for the page to keep.
void game_ended(bool won, double score, int handicap, int warhead_size,
                const std::string& recording);
// That recording cannot be replayed, for this reason ("line N: ..."): the page says so.
void replay_failed(const std::string& reason);

}  // namespace sg::host::page
