// Who paused the program, so that a pause is undone only by what caused it: the player's pause
// (a key, a button, a pad's guide) lasts until the player ends it; a pause because the player
// looked away (the window lost focus, the page's tab was hidden) ends when they come back.
#pragma once

namespace sg::host {

class PauseOwner {
 public:
  enum class Cause { None, Player, Away };

  bool paused() const { return cause_ != Cause::None; }
  Cause cause() const { return cause_; }

  // The player's pause control: pauses, or ends any pause (one taken while away too).
  void player_toggled() { cause_ = paused() ? Cause::None : Cause::Player; }
  // The player has looked away: pauses, unless paused already (by the player, who keeps it).
  void looked_away() {
    if (!paused()) cause_ = Cause::Away;
  }
  // The player is back: ends a pause that looking away took, and no other.
  void came_back() {
    if (cause_ == Cause::Away) cause_ = Cause::None;
  }

 private:
  Cause cause_ = Cause::None;
};

}  // namespace sg::host
