// One run of the game, however it ends: on its own, after a fatal error, or from outside; its
// status, what the screen shows, whether the recording gets its quit, and the sound stopped.
#include "app/play.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/state.hpp"
#include "host/headless/headless_host.hpp"
#include "host/picture/output.hpp"
#include "host/recording/record.hpp"
#include "host/recording/script.hpp"
#include "machine/machine.hpp"
#include "machine/tone_player.hpp"
#include "support/files.hpp"

namespace sg::app {
namespace {

// The headless host, ended from outside (as by SIGTERM) the first time the program waits while a
// tone sounds: in a battle, the first strike's.
class EndedInATone : public host::HeadlessHost {
 public:
  EndedInATone(machine::Machine& machine, host::Script script, host::HeadlessOptions options)
      : HeadlessHost(machine, std::move(script), std::move(options)), machine_(machine) {}
  void wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) override {
    if (machine_.tones.sounding()) throw machine::ProgramExit(143);
    HeadlessHost::wait_for_tones(done);
  }

 private:
  machine::Machine& machine_;
};

constexpr const char* kToTheDefeat =
    "until 5=JUNIOR 10000\ntype 0\nkey enter\nuntil WHAT SIZE 5000\nkey 9\n"
    "until PRESS ANY KEY 5000\nkey space\nuntil DEMOTED 600000\nkey n\nend\n";

TEST(Play, EndsWithTheStatusScreenRecordingAndSoundOfHowTheRunEnded) {
  struct Case {
    const char* name = nullptr;
    const char* script = nullptr;
    int status = 0;
    bool quit_recorded = false;  // the run was ended from outside
    const char* screen_holds =
        nullptr;             // on the screen at the end ("": nothing; nullptr: not looked at)
    bool in_a_tone = false;  // ended from outside while a tone sounds
  };
  const Case cases[] = {
      {"the program ends on its own: no quit", kToTheDefeat, 0, false, "", false},
      {"ended from outside as a tone sounds: quit recorded, the sound stopped", kToTheDefeat, 143,
       true, nullptr, true},
      {"a fatal error: status 1, shown on the screen, no quit",
       "until 5=JUNIOR 10000\nkey ctrl+c\nend\n", 1, false, "*Break*"},
      {"a fatal error, then the host ends the run with 0: still status 1",
       "until 5=JUNIOR 10000\nkey ctrl+c\nend\nquit\n", 1, false, "*Break*"},
      {"ended from outside in the intro's tune: quit recorded, sound stopped",
       "until KORBA 5000\nquit\n", 0, true, "KORBA"},
      {"ended from outside at a prompt", "until 5=JUNIOR 10000\nwait 500\nquit\n", 0, true,
       "5=JUNIOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = sg::testing::test_dir("play") / "run.rec";
    std::string error;
    auto recorder = host::Recorder::open(path.string(), error);
    ASSERT_TRUE(recorder) << error;
    auto script = host::parse_script(c.script, error);
    ASSERT_TRUE(script) << error;
    machine::Machine machine;
    game::GameState state;
    host::HeadlessOptions options;
    options.recorder = recorder.get();
    std::unique_ptr<host::HeadlessHost> host =
        c.in_a_tone ? std::make_unique<EndedInATone>(machine, std::move(*script), options)
                    : std::make_unique<host::HeadlessHost>(machine, std::move(*script), options);

    EXPECT_EQ(play(machine, *host, state, recorder.get()), c.status);
    const std::string screen = host::text_grid_utf8(machine.video);
    if (!c.screen_holds) {
      // not looked at
    } else if (*c.screen_holds == '\0') {
      EXPECT_EQ(screen.find_first_not_of(" \n"), std::string::npos) << screen;
    } else {
      EXPECT_NE(screen.find(c.screen_holds), std::string::npos) << screen;
    }
    EXPECT_FALSE(machine.tones.sounding()) << "a tone still sounds after the run";
    EXPECT_EQ(machine.tones.queued(), 0U) << "tones still queued after the run";
    recorder.reset();
    const std::string recording = sg::testing::read_file(path);
    EXPECT_EQ(recording.find("\nquit\n") != std::string::npos, c.quit_recorded) << recording;
  }
}

}  // namespace
}  // namespace sg::app
