// The hole checker for the editor page, run in a Web Worker: a hole file's bytes in, the report
// out as JSON, the same report the desktop holecheck prints, with the cells it names as grid
// indexes (row * 40 + column) so the page can mark them on its grid.
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "tools/holecheck/hole_check.h"

namespace {

namespace hc = tools::hole_check;

void add_text(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[static_cast<unsigned char>(c) & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
}

template <typename T, typename Add>
void add_list(std::string& out, std::span<const T> items, Add add) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    add(out, items[i]);
  }
  out += ']';
}

void add_number(std::string& out, double v) {
  // Tenths are all the report shows; more digits would only differ between builds.
  out += std::to_string(static_cast<double>(static_cast<long long>(v * 1000 + (v < 0 ? -0.5 : 0.5))) / 1000);
}

void add_shots(std::string& out, std::span<const hc::Shot> shots) {
  add_list(out, shots, [](std::string& o, const hc::Shot& s) {
    o += '[' + std::to_string(s.direction) + ',' + std::to_string(s.key) + ']';
  });
}

void add_cells(std::string& out, std::span<const int> cells) {
  add_list(out, cells, [](std::string& o, int cell) { o += std::to_string(cell); });
}

void add_texts(std::string& out, std::span<const std::string> texts) {
  add_list(out, texts, [](std::string& o, const std::string& t) { add_text(o, t); });
}

std::string report_json(const hc::HoleReport& r) {
  std::string out = "{\"name\":";
  add_text(out, r.name);
  out += ",\"ok\":" + std::string(r.ok() ? "true" : "false");
  out += ",\"problems\":";
  add_texts(out, r.problems);
  out += ",\"reference\":" + std::to_string(r.reference) + ",\"par\":" + std::to_string(r.par) +
         ",\"fewest\":" + std::to_string(r.fewest) + ",\"tees\":";
  std::span<const hc::TeeResult> tees = r.tees;
  out += '[';
  for (std::size_t i = 0; i < tees.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"col\":" + std::to_string(tees[i].col) + ",\"fewest\":" + std::to_string(tees[i].fewest) + ",\"shots\":";
    add_shots(out, tees[i].shots);
    if (r.study && i < r.study->tees.size()) {
      out += ",\"human\":";
      add_number(out, r.study->tees[i].strokes);
    }
    out += '}';
  }
  out += ']';
  if (r.study) {
    const hc::HoleStudy& st = *r.study;
    out += ",\"study\":{\"estimate\":";
    add_number(out, st.estimate);
    out += ",\"spread\":";
    add_number(out, st.spread);
    out += ",\"reachable\":" + std::to_string(st.reachable_cells) + ",\"openings\":";
    add_list(out, std::span<const hc::OpeningShot>(st.openings), [](std::string& o, const hc::OpeningShot& s) {
      o += "{\"tee\":" + std::to_string(s.tee_col) + ",\"shots\":";
      add_shots(o, s.shots);
      o += ",\"what\":";
      add_text(o, s.what);
      o += '}';
    });
    out += ",\"opening_strokes\":" + std::to_string(st.opening_strokes) + ",\"dead_cells\":";
    add_cells(out, st.dead_cells);
    out += ",\"boxed_cells\":";
    add_cells(out, st.boxed_cells);
    out += ",\"boxed_strokes\":" + std::to_string(st.boxed_strokes) + ",\"boxed_share\":";
    add_number(out, st.boxed_share);
    out += '}';
  }
  std::vector<std::string> lines{hc::report_line(r)};
  for (std::string& line : hc::shot_lines(r)) lines.push_back(std::move(line));
  out += ",\"lines\":";
  add_texts(out, lines);
  out += '}';
  return out;
}

}  // namespace

extern "C" {

// The report on the `length` bytes at `bytes`, named `name`, as JSON in memory the caller frees
// with free().
char* hole_check_json(const char* name, const char* bytes, int length) {
  const std::string json =
      report_json(hc::check_bytes(name, std::string_view(bytes, static_cast<std::size_t>(length < 0 ? 0 : length))));
  auto* out = static_cast<char*>(std::malloc(json.size() + 1));
  if (out != nullptr) std::memcpy(out, json.c_str(), json.size() + 1);
  return out;
}
}
