// How much sound a host that feeds an output queue (the page's Web Audio) renders at each look:
// on the output's clock a little ahead of it while it plays, on the host's own clock while it
// does not, without drift, and never sending what is already too late to play.
#pragma once

#include <cstdint>

namespace sg::host {

struct SoundDue {
  int64_t skip = 0;  // samples to render (the tones keep their time) but not send: already late
  int64_t send = 0;  // samples to render and send
};

class SoundClock {
 public:
  // lead_samples: how far ahead of the output's clock the queue is kept.
  explicit SoundClock(int64_t lead_samples) : lead_(lead_samples) {}

  // clock_samples: the output's clock when on_output, else the host's own clock, both counted in
  // samples; rendered: samples rendered so far. A change of clock (or restart) anchors anew: the
  // count goes on from what was rendered, and an output that starts gets its lead at once.
  SoundDue due(bool on_output, int64_t clock_samples, int64_t rendered);
  // The clock ran on while the sound stood still (a pause): count again from the next look.
  void restart() { anchored_ = false; }

 private:
  int64_t lead_;
  bool anchored_ = false;
  bool on_output_ = false;
  int64_t anchor_clock_ = 0;
  int64_t anchor_rendered_ = 0;
};

}  // namespace sg::host
