// Finds a key script that plays minigolf's course 1 to the end: one player or more, no sound,
// every hole played out by each player in turn on the hole files of a folder, then the hall of
// fame and "N" to the play-again question. ./bench times the scripts through replay.
//   bench_course HOLE_DIR SCRIPT [PLAYERS]
// Stroke by stroke, the game runs through the replay engine up to its next shot prompt; from
// where the ball lies there, every direction and key is tried with the game's own roll on the
// loaded hole, breadth first over the places the ball comes to rest, and the first stroke of a
// shortest way into the cup is added to the script. Trying the strokes draws no random numbers
// of the game's, so a pop-out can end otherwise in the game than in the search: each stroke is
// chosen afresh from where the game really left the ball.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "golf/ball.h"
#include "golf/flow.h"
#include "golf/shot.h"
#include "golf/state.h"
#include "platform/headless/quiet.h"
#include "services/graphics.h"
#include "services/screen.h"
#include "services/session.h"
#include "tools/replay/replay_core.h"

namespace {

namespace fs = std::filesystem;

constexpr int directions = 16;
constexpr int keys = 10;
constexpr int most_strokes_searched = 12;
constexpr int most_strokes_played = 30;  // on one hole, before the search gives up
constexpr int cells = golf::grid_size * golf::grid_size;

// Game time for a roll and the hole's end to be over before the next keys: the longest roll
// lasts under 3 s, a holed ball adds the hole pause.
constexpr int after_stroke_ms = 6000;
constexpr int between_keys_ms = 100;  // the shot prompt empties the keyboard before each key

using Map = std::array<std::int16_t, cells>;

// Where the game waits for the next stroke, as the replay left it.
struct Lie {
  int hole = 0;
  int player = 0;
  bool in_play = false;
  int ball = 0;  // cell
  float tee_col = 0;
  float tee_row = 0;
  float cup_col = 0;  // the roll looks for the cup here, not on the map
  float cup_row = 0;
  Map walls{};  // the course without the ball and the putter
};

int cell_of(float col, float row) { return static_cast<int>(row) * golf::grid_size + static_cast<int>(col); }

Lie lie_of_game(const golf::GolfState& state) {
  Lie lie;
  lie.hole = state.current_hole;
  lie.player = state.current_player;
  lie.in_play = state.ball_in_play != golf::BallInPlay::holed;
  lie.ball = cell_of(state.ball_col, state.ball_row);
  lie.tee_col = state.tee_col;
  lie.tee_row = state.tee_row;
  lie.cup_col = state.cup_col;
  lie.cup_row = state.cup_row;
  lie.walls = state.course_map;
  lie.walls[static_cast<std::size_t>(lie.ball)] = 0;
  const int putter = cell_of(state.putter_col, state.putter_row);
  if (putter >= 0 && putter < cells) lie.walls[static_cast<std::size_t>(putter)] = state.putter_saved_cell;
  return lie;
}

// One stroke as the shot prompt plays it: the aim shown, the putter taken away, the roll.
// Returns the cell the ball rests on, or -1 when it dropped.
int strike(golf::Game& game, const Lie& lie, int from, int direction, int key) {
  auto& s = game.state;
  s.course_map = lie.walls;
  s.ball_col = static_cast<float>(from % golf::grid_size);
  s.ball_row = static_cast<float>(from / golf::grid_size);
  s.tee_col = lie.tee_col;
  s.tee_row = lie.tee_row;
  s.cup_col = lie.cup_col;
  s.cup_row = lie.cup_row;
  s.putter_direction = static_cast<float>(direction);
  golf::place_putter(game);
  golf::show_aim(game);
  golf::erase_putter(game);
  golf::strike(game, {s.ball_col, s.ball_row, s.putter_direction, static_cast<float>(key)});
  if (s.ball_in_play == golf::BallInPlay::holed) return -1;
  if (s.ball_col < 0 || s.ball_col >= golf::grid_size || s.ball_row < 0 || s.ball_row >= golf::grid_size) return from;
  return cell_of(s.ball_col, s.ball_row);
}

struct Stroke {
  int direction = 1;
  int key = 1;
};

// The first stroke of a shortest way from the lie into the cup.
std::optional<Stroke> first_of_shortest(golf::Game& game, const Lie& lie) {
  struct Reached {
    int parent = -1;
    Stroke by;
  };
  std::vector<std::optional<Reached>> reached(cells);
  std::vector<int> frontier{lie.ball};
  reached[static_cast<std::size_t>(lie.ball)] = Reached{};
  const auto first_stroke = [&](int place, Stroke last) {
    while (place != lie.ball) {
      last = reached[static_cast<std::size_t>(place)]->by;
      place = reached[static_cast<std::size_t>(place)]->parent;
    }
    return last;
  };
  for (int round = 0; round < most_strokes_searched && !frontier.empty(); ++round) {
    std::vector<int> next;
    for (const int place : frontier) {
      for (int key = 1; key <= keys; ++key) {
        for (int direction = 1; direction <= directions; ++direction) {
          const Stroke stroke{direction, key};
          const int rest = strike(game, lie, place, direction, key);
          if (rest < 0) return first_stroke(place, stroke);
          if (!reached[static_cast<std::size_t>(rest)]) {
            reached[static_cast<std::size_t>(rest)] = Reached{place, stroke};
            next.push_back(rest);
          }
        }
      }
    }
    frontier = std::move(next);
  }
  return std::nullopt;
}

std::string keys_for(Stroke stroke) {
  // The putter starts every stroke in direction 1; "." turns it one way, "," the other.
  const int right = stroke.direction - 1;
  const int left = directions - right;
  std::string out;
  const auto press = [&out](const std::string& key) {
    out += "type " + key + "\nwait " + std::to_string(between_keys_ms) + "\n";
  };
  for (int i = 0; i < std::min(right, left); ++i) press(right <= left ? "." : ",");
  out += "type " + std::string(1, static_cast<char>(stroke.key == 10 ? '0' : '0' + stroke.key)) + "\n";
  out += "wait " + std::to_string(after_stroke_ms) + "\n";
  return out;
}

// The game's state as the last replay left it: the replay tool takes a plain function.
golf::GolfState kept_state;

// The game as minigolf_main runs it, its state kept as it ends.
int game_kept(platform::Platform& host, const fs::path& folder) {
  return services::run_program(host, folder, [](services::Machine& m) {
    golf::Game game(m);
    struct Keep {
      const golf::Game& game;
      ~Keep() { kept_state = game.state; }
    } keep{game};
    golf::play(game);
  });
}

Lie play(const fs::path& dir, const std::string& script) {
  tools::ReplayOptions options;
  options.dir = dir;
  options.script = script;
  const auto result = tools::run_replay(game_kept, options);
  if (result.status != 0) throw std::runtime_error("the game stopped: " + result.reason);
  return lie_of_game(kept_state);
}

// The names the players give, one a player.
std::string player_names(int players) {
  constexpr std::array<const char*, golf::max_players> names{"ANN", "BOB", "CAT", "DAN", "EVE",
                                                             "FAY", "GUS", "HAL", "IDA", "JO"};
  std::string out;
  for (int p = 0; p < players; ++p) {
    out += "type " + std::string(names[static_cast<std::size_t>(p)]) + "\nkey enter\n";
    // The keyboard holds 15 keys ahead: each name is taken before the next is typed.
    if (p + 1 < players) out += "wait " + std::to_string(between_keys_ms) + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int players = argc == 4 ? std::atoi(argv[3]) : 1;
  if ((argc != 3 && argc != 4) || players < 1 || players > golf::max_players) {
    std::fprintf(stderr, "usage: bench_course HOLE_DIR SCRIPT [PLAYERS]   (1-%d players)\n", golf::max_players);
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    const std::string who = players == 1 ? "one player" : std::to_string(players) + " players";
    std::string script = "# minigolf's course 1 played to the end by " + who +
                         ", without sound: every stroke the\n"
                         "# first of a shortest way into the cup from where the ball lies, then the hall of fame\n"
                         "# and N to the play-again question. Made by: bench_course HOLE_DIR SCRIPT" +
                         std::string(players == 1 ? "" : " " + std::to_string(players)) +
                         ", HOLE_DIR\n"
                         "# holding a copy of data/HOLE1.DAT ... HOLE18.DAT.\n"
                         "key space\nwait 500\ntype N\nkey enter\ntype 1\nkey enter\ntype " +
                         std::to_string(players) + "\nkey enter\n" + player_names(players) + "wait 3000\n";
    int strokes = 0;
    for (int hole = 1; hole <= golf::holes_per_game; ++hole) {
      script += "# hole " + std::to_string(hole) + "\n";
      for (int player = 1; player <= players; ++player) {
        if (players > 1) script += "# player " + std::to_string(player) + "\n";
        for (int played = 0;; ++played) {
          const Lie lie = play(dir, script);
          // The ball still counts as holed from the turn before until the first stroke is played.
          if (lie.hole != hole || lie.player != player || (played > 0 && !lie.in_play)) break;
          if (played == most_strokes_played)
            throw std::runtime_error("hole " + std::to_string(hole) + " is never holed");
          std::optional<Stroke> stroke;
          {
            platform::QuietPlatform host("no keys are typed while strokes are tried");
            services::Session session(host);
            auto& m = session.machine();
            golf::Game game(m);
            services::set_screen_mode(m, 1, 0);
            stroke = first_of_shortest(game, lie);
          }
          if (!stroke) throw std::runtime_error("no way into the cup on hole " + std::to_string(hole));
          script += keys_for(*stroke);
          ++strokes;
        }
      }
      // The score card after the hole, ended by a key.
      script += "key space\nwait 3000\n";
    }
    script += "# the hall of fame, then the play-again question\nkey space\nwait 2000\ntype N\nkey enter\nwait 2000\n";
    std::ofstream(argv[2], std::ios::binary) << script;
    std::printf("%d strokes for the 18 holes\n", strokes);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_course: %s\n", e.what());
    return 1;
  }
}
