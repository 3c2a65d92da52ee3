// Whole games on the simulated platform: the real program (start-up, set-up, the game) with a
// configuration file and a drop file in the test's working directory, and a scripted caller who
// answers the game's prompts as they appear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "tests/support/call_fixture.h"
#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/main/program.h"

namespace wirefox::test {

// What the scripted caller does when a prompt has been sent: the caller sends `keys` (or the
// sysop types them on the console), `times` times at most (-1: every time the prompt appears).
struct Reply {
  std::string prompt;
  std::string keys;
  int times = -1;
  bool console = false;
};

// The game's prompts as a caller with graphics is sent them.
inline const std::string kDisclaimerPrompt = "Press any key to Continue..........";
inline const std::string kWelcomePrompt = "Press [Enter] to continue.";
inline const std::string kStatsPrompt = "Press any key to continue......";
inline const std::string kQuestionPrompt = "Would you like to call these numbers now?  [Y/n]";
inline const std::string kFinalPrompt = "\x1b[36mPress any key to continue.....\r\n";

// The answers to the opening screens, the statistics and the final screen.
inline std::vector<Reply> OpeningReplies() {
  return {{kDisclaimerPrompt, "x", 1},
          {kWelcomePrompt, "\r", 1},
          {kStatsPrompt, "x", 1},
          {kFinalPrompt, "x", 1}};
}

// The opening answers, and Y to the question: the game goes on to the first call.
inline std::vector<Reply> ToTheFirstCall() {
  std::vector<Reply> replies = OpeningReplies();
  replies.push_back({kQuestionPrompt, "Y", 1});
  return replies;
}

// Return to every wait for a key and every question of the calls (not the menu): each call
// plays to its end.
inline std::vector<Reply> ThroughEveryCall() {
  return {{"Press any key to continue.....\r\n", "\r"},
          {"Press any Key to let me know", "\r"},
          {"Press Any Key To Continue.....", "\r"},
          {"> ", "\r"}};
}

class GameTest : public SimTest {
 protected:
  GameTest() { ResetGameRecords(); }

  // The sysop Ada Lovelace; a caller on COM1 through DOOR.SYS with ANSI graphics (or plain text),
  // or a local run.
  void Configure(bool graphics = true, bool local = false) {
    WriteConfig(dir, "wirefox.cfg", local ? "LOCAL" : "DOOR.SYS");
    if (!local) WriteDoorSys(dir, "COM1:", graphics ? "GR" : "NG");
  }
  void ConfigureSysop(const std::string& first, const std::string& last) {
    dir.Write("wirefox.cfg", CrlfLines({first, last, "", "", "0", "", "NO", "DOOR.SYS", "0", "0"}));
    WriteDoorSys(dir, "COM1:");
  }

  // The caller's answers. Prompts are looked for in what is sent after the game has begun, in
  // order of appearance; each occurrence of a prompt is answered once.
  void Replies(std::vector<Reply> replies) {
    replies_ = std::move(replies);
    sim.EveryWait([this](pc::SimPlatform& s) { Answer(s); });
  }

  // Plays the door to its end; its exit code.
  int Play() { return RunProgram("wirefox.cfg"); }

  // How often `part` occurs in what the caller was sent.
  int Sent(const std::string& part) const { return Count(sim.Sent(), part); }

 private:
  void Answer(pc::SimPlatform& s) {
    const std::string& all = s.Sent();
    for (;;) {
      std::size_t first = std::string::npos;
      Reply* chosen = nullptr;
      for (Reply& reply : replies_) {
        if (reply.times == 0) continue;
        const std::size_t at = all.find(reply.prompt, seen_);
        if (at < first) {
          first = at;
          chosen = &reply;
        }
      }
      if (chosen == nullptr) break;
      seen_ = first + chosen->prompt.size();
      if (chosen->times > 0) --chosen->times;
      if (chosen->console)
        s.PressKeys(chosen->keys);
      else
        s.CallerSends(chosen->keys);
    }
    // Nothing beyond the longest prompt's length back can start a prompt not yet seen whole.
    std::size_t longest = 0;
    for (const Reply& reply : replies_)
      longest = std::max(longest, reply.prompt.size());
    if (all.size() > seen_ + longest) seen_ = all.size() - longest;
  }

  std::vector<Reply> replies_;
  std::size_t seen_ = 0;
};

}  // namespace wirefox::test
