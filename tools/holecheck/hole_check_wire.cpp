// A report as bytes: numbers in the machine's own layout, since both ends are the same program.
#include "tools/holecheck/hole_check_wire.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace tools::hole_check {

namespace {

// Each value goes on the end of one string with no tags or type marks, so only the order of the
// calls says what the bytes mean.
class Writer {
 public:
  // Copies the object's bytes as they lie. The constraint shuts out strings, vectors and structs
  // holding them, whose own bytes would not carry their contents; each has an overload below.
  template <typename T>
  requires std::is_trivially_copyable_v<T>
  void put(const T& v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void put(const std::string& s) {
    put(s.size());
    bytes_ += s;
  }
  template <typename T>
  void put(const std::vector<T>& items) {
    // The count goes first, then each item by the overload for its type, so lists nest: an
    // OpeningShot writes its own shot count within the list's.
    put(items.size());
    for (const T& item : items) put(item);
  }
  void put(const OpeningShot& o) {
    put(o.tee_col);
    put(o.shots);
    put(o.what);
  }
  void put(const BoxedStroke& b) {
    put(b.tee_col);
    put(b.shots);
    put(b.cell);
  }
  void put(const TeeResult& t) {
    put(t.col);
    put(t.fewest);
    put(t.shots);
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Takes values off the front of a view in the order Writer put them. It copies nothing up front,
// so the packed bytes must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  requires std::is_trivially_copyable_v<T>
  void get(T& v) { std::memcpy(&v, take(sizeof v).data(), sizeof v); }
  void get(std::string& s) {
    std::size_t size = 0;
    get(size);
    s = std::string(take(size));
  }
  template <typename T>
  void get(std::vector<T>& items) {
    std::size_t size = 0;
    get(size);
    // Every item takes at least one byte, so a count above the bytes left must be wrong: 1000
    // items with 12 bytes left throws here, before resize asks for the memory.
    if (size > bytes_.size()) throw std::runtime_error("a packed report is cut short");
    items.resize(size);
    for (T& item : items) get(item);
  }
  void get(OpeningShot& o) {
    get(o.tee_col);
    get(o.shots);
    get(o.what);
  }
  void get(BoxedStroke& b) {
    get(b.tee_col);
    get(b.shots);
    get(b.cell);
  }
  void get(TeeResult& t) {
    get(t.col);
    get(t.fewest);
    get(t.shots);
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view take(std::size_t n) {
    if (n > bytes_.size()) throw std::runtime_error("a packed report is cut short");
    const std::string_view part = bytes_.substr(0, n);
    bytes_.remove_prefix(n);
    return part;
  }
  std::string_view bytes_;
};

}  // namespace

// The order here must match unpack field for field. Swapping two of one type, such as estimate and
// spread, would raise no error and only mix up the values.
std::string pack(const HoleReport& r) {
  Writer w;
  w.put(r.name);
  w.put(r.problems);
  w.put(r.reference);
  w.put(r.par);
  w.put(r.tees);
  w.put(r.fewest);
  // The flag is written even when there is no study, so the reader knows whether study fields or
  // the picture's flag come next.
  w.put(r.study.has_value());
  if (r.study) {
    const HoleStudy& s = *r.study;
    w.put(s.reachable_cells);
    w.put(s.openings);
    w.put(s.opening_strokes);
    w.put(s.dead_cells);
    w.put(s.tees);
    w.put(s.estimate);
    w.put(s.spread);
    w.put(s.boxed);
    w.put(s.boxed_strokes);
    w.put(s.boxed_cells);
    w.put(s.boxed_share);
  }
  w.put(r.picture.has_value());
  if (r.picture) w.put(*r.picture);
  return w.take();
}

HoleReport unpack(std::string_view bytes) {
  Reader in(bytes);
  HoleReport r;
  in.get(r.name);
  in.get(r.problems);
  in.get(r.reference);
  in.get(r.par);
  in.get(r.tees);
  in.get(r.fewest);
  bool has = false;
  in.get(has);
  if (has) {
    HoleStudy& s = r.study.emplace();
    in.get(s.reachable_cells);
    in.get(s.openings);
    in.get(s.opening_strokes);
    in.get(s.dead_cells);
    in.get(s.tees);
    in.get(s.estimate);
    in.get(s.spread);
    in.get(s.boxed);
    in.get(s.boxed_strokes);
    in.get(s.boxed_cells);
    in.get(s.boxed_share);
  }
  in.get(has);
  if (has) in.get(r.picture.emplace());
  // Bytes left over mean the two ends disagree on the layout, so the report is refused though
  // every field was filled.
  if (!in.done()) throw std::runtime_error("a packed report runs on");
  return r;
}

}  // namespace tools::hole_check
