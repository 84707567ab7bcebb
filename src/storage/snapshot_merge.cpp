/*
 * Lays change sets (JSON objects naming an orgId, with meta, revision, outbox, kv stores and
 * removed ids) over a snapshot's JSON text, and checks change sets before they are kept.
 * collect_changes folds all the change sets, in order, into one Changes: the last write or delete
 * of each record id wins, and the highest revision in range is kept. merge_into then walks the
 * snapshot's text with Scanner. It copies each member's raw bytes except where Changes replaces
 * them, drops replaced records from each array and appends the changed ones after. Output goes
 * through MergeOut, which either keeps it whole or streams it to a sink in pieces of about 1 MiB.
 */
#include "storage/snapshot_merge.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "lib/json.h"

namespace vantrel::storage {
namespace {

// Records of one store (or the outbox) from the change sets: the latest
// state of each id, in the order the ids first appeared. A record deleted
// after its last write is held as nothing: the snapshot's record of that id
// is dropped, and none takes its place.
class RecordSet {
 public:
  void put(const std::string& id, Json record) { set(id, std::move(record)); }
  // A deletion is kept as an empty slot instead of erasing the id, so contains still reports it
  // and merge_array drops the snapshot's record of that id.
  void remove(const std::string& id) { set(id, std::nullopt); }
  // Whether the change sets wrote or deleted the record (the snapshot's is then not kept).
  bool contains(const std::string& id) const { return by_id_.contains(id); }
  // Each record's latest state, nothing for one deleted.
  const std::vector<std::optional<Json>>& records() const { return order_; }

 private:
  // try_emplace files a new id at the end of order_ and leaves the index of a known id as it is,
  // so ids put as a, b, a keep the order a, b, with a's second state.
  void set(const std::string& id, std::optional<Json> record) {
    auto [at, added] = by_id_.try_emplace(id, order_.size());
    if (added) {
      order_.push_back(std::move(record));
    } else {
      order_[at->second] = std::move(record);
    }
  }
  // Maps each id to its slot in order_; std::less<> lets contains look up a string without
  // building a new one.
  std::map<std::string, std::size_t, std::less<>> by_id_;
  std::vector<std::optional<Json>> order_;
};

// The change sets collected into one: the scalar members hold the value of the last set that
// carried them (revision the highest in range), the outbox and each kv store hold their records by
// id, and org_id is the last parsed set's.
struct Changes {
  std::string org_id;
  std::optional<Json> meta;
  std::optional<long long> revision;
  std::optional<Json> last_write_at;
  std::optional<Json> exported_at;
  RecordSet outbox;
  // A store that was only removed from still gets an entry here, through changes.kv[store] in
  // collect_changes.
  std::map<std::string, RecordSet, std::less<>> kv;
};

// The merged text as it is made: kept whole, or handed to a sink a piece at
// a time so that the whole shop is never held a second time. After a sink
// fails, nothing more is written and the failure is what the merge answers.
class MergeOut {
 public:
  MergeOut() = default;
  explicit MergeOut(const MergeSink* sink) : sink_(sink) {}
  // With a sink, the buffer is handed on once it reaches kPiece, so a piece can pass kPiece by the
  // last string appended: a 3 MiB record added to 0.5 MiB already buffered is sent as one 3.5 MiB
  // piece.
  MergeOut& operator+=(std::string_view piece) {
    text_ += piece;
    if (sink_ != nullptr && text_.size() >= kPiece) flush();
    return *this;
  }
  MergeOut& operator+=(char c) { return *this += std::string_view(&c, 1); }
  // What was written, for an output without a sink.
  std::string take() { return std::move(text_); }
  // flush dereferences sink_, so finish is only for an output built with a sink
  // (merge_snapshot_changes_into); the kept-whole output uses take instead.
  Status finish() {
    flush();
    if (failed_) return *failed_;
    return ok_status();
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  // After a sink call fails, later buffers are dropped unsent, but the buffer is cleared either
  // way, so memory stays near one piece.
  void flush() {
    if (!failed_ && !text_.empty()) {
      if (auto written = (*sink_)(text_); !written) failed_ = written.error();
    }
    text_.clear();
  }
  const MergeSink* sink_ = nullptr;
  std::string text_;
  std::optional<Error> failed_;
};

// Parses without exceptions, so a syntax error gives a discarded value. Only the object shape and
// a text orgId are required here; the other members' types are checked where they are read.
Result<Json> parse_change_set(std::string_view text) {
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object() || !value.contains("orgId") ||
      !value["orgId"].is_string()) {
    return error(std::string(kChangesNotAnObject));
  }
  return value;
}

// A record is filed by its text id; one without is carried as it is.
void put_records(RecordSet& into, const Json& records) {
  // A value that is not an array is ignored rather than failing the merge.
  if (!records.is_array()) return;
  for (const auto& record : records) {
    if (record.is_object() && record.contains("id") && record["id"].is_string()) {
      into.put(record["id"].get<std::string>(), record);
    }
  }
}

// A revision as the copy may hold it: a whole number within kMaxRevision.
std::optional<long long> revision_of(const Json& value) {
  // Floats and non-numbers give nothing. Integers the parser holds as unsigned are compared as
  // unsigned, so one above the long long range is refused rather than wrapped; signed ones must
  // also not be negative.
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const auto revision = value.get<unsigned long long>();
    if (revision > static_cast<unsigned long long>(kMaxRevision)) return std::nullopt;
    return static_cast<long long>(revision);
  }
  const auto revision = value.get<long long>();
  if (revision < 0 || revision > kMaxRevision) return std::nullopt;
  return revision;
}

// With `unreadable`, a change set that does not parse is passed over and
// counted; without, it fails the whole merge.
Result<Changes> collect_changes(const std::vector<std::string>& change_sets,
                                std::size_t* unreadable) {
  Changes changes;
  for (const auto& text : change_sets) {
    auto parsed = parse_change_set(text);
    if (!parsed) {
      // Without a counter, the first set that does not parse ends the merge with
      // kChangesNotAnObject.
      if (unreadable == nullptr) return parsed.error();
      ++*unreadable;
      continue;
    }
    const Json& set = *parsed;
    // The last parsed set's orgId stands for all of them. Later sets also override meta,
    // lastWriteAt and exportedAt, so the vector must be in journal order.
    changes.org_id = set["orgId"].get<std::string>();
    if (set.contains("meta") && set["meta"].is_object()) changes.meta = set["meta"];
    // A revision out of range (kept by an older build) is not taken: it
    // would hold the copy's revision there for good.
    if (set.contains("revision")) {
      if (const auto revision = revision_of(set["revision"])) {
        // Revisions 7, 12 and 9 across three sets leave 12; for the revision alone, their order
        // does not matter.
        changes.revision = changes.revision ? std::max(*changes.revision, *revision) : *revision;
      }
    }
    // A null lastWriteAt or exportedAt is taken too, and it overwrites the snapshot's value in the
    // merge.
    if (set.contains("lastWriteAt")) changes.last_write_at = set["lastWriteAt"];
    if (set.contains("exportedAt")) changes.exported_at = set["exportedAt"];
    if (set.contains("outbox")) put_records(changes.outbox, set["outbox"]);
    if (set.contains("kv") && set["kv"].is_object()) {
      // Each store's records go into their own RecordSet, so the same id in two stores is kept
      // apart.
      for (const auto& [store, rows] : set["kv"].items()) put_records(changes.kv[store], rows);
    }
    // Ids deleted from a store since the copy was brought up to date: a record
    // is either written or deleted within one change set.
    if (set.contains("removed") && set["removed"].is_object()) {
      // Deletions are applied after the set's writes, so when one set both writes and deletes an
      // id, the deletion wins.
      for (const auto& [store, ids] : set["removed"].items()) {
        if (!ids.is_array()) continue;
        for (const auto& id : ids) {
          if (id.is_string()) changes.kv[store].remove(id.get<std::string>());
        }
      }
    }
  }
  return changes;
}

// Walks JSON text without building values: where each value ends, and the
// members of an object or the elements of an array.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Only the four JSON whitespace characters are skipped; the answer may equal the text's size.
  std::size_t skip_space(std::size_t at) const {
    while (at < text_.size() &&
           (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) {
      ++at;
    }
    return at;
  }

  // The end of the string starting at `at` (its opening quote), or nothing.
  std::optional<std::size_t> string_end(std::size_t at) const {
    // A backslash skips the next character, so an escaped quote does not end the string.
    for (std::size_t i = at + 1; i < text_.size(); ++i) {
      if (text_[i] == '\\') {
        ++i;
      } else if (text_[i] == '"') {
        return i + 1;
      }
    }
    return std::nullopt;
  }

  // The end of the value starting at `at`, or nothing when the text breaks off.
  std::optional<std::size_t> value_end(std::size_t at) const {
    if (at >= text_.size()) return std::nullopt;
    const char first = text_[at];
    if (first == '"') return string_end(at);
    if (first == '{' || first == '[') {
      // Both kinds of bracket are counted together, and strings are jumped over whole so that
      // brackets inside them are not counted. From the [ of [{"a":"]"}] the depth rises to 2, the
      // string "]" is skipped, and the last ] brings it to 0, answering the index past it.
      std::size_t depth = 0;
      for (std::size_t i = at; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '"') {
          auto end = string_end(i);
          if (!end) return std::nullopt;
          i = *end - 1;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (--depth == 0) return i + 1;
        }
      }
      return std::nullopt;
    }
    // A number, true, false or null runs to the next delimiter or whitespace; its characters are
    // not checked here.
    std::size_t i = at;
    while (i < text_.size() && text_[i] != ',' && text_[i] != '}' && text_[i] != ']' &&
           text_[i] != ' ' && text_[i] != '\t' && text_[i] != '\n' && text_[i] != '\r') {
      ++i;
    }
    // An empty run, such as a comma where a value should be, means there is no value.
    return i == at ? std::nullopt : std::optional(i);
  }

  std::string_view slice(std::size_t from, std::size_t to) const {
    return text_.substr(from, to - from);
  }
  // Past the end this gives '\0', which matches no delimiter, so callers can test a position
  // without checking bounds first.
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

 private:
  std::string_view text_;
};

// One object member as for_each_member finds it: the key decoded for comparison, raw_key as
// written (quotes and escapes kept) for copying to the output, and the value's byte range in the
// scanned text.
struct Member {
  std::string key;
  std::string_view raw_key;
  std::size_t value_from;
  std::size_t value_to;
};

std::string decode_string(std::string_view raw) {
  // A key without escapes is its text between the quotes; one with escapes is decoded by the JSON
  // parser, and a string that fails to parse gives an empty key.
  if (raw.find('\\') == std::string_view::npos) return std::string(raw.substr(1, raw.size() - 2));
  Json value = Json::parse(raw, nullptr, /*allow_exceptions=*/false);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Calls `on_member` for each member of the object at `from`; answers the end
// of the object.
template <typename OnMember>
Result<std::size_t> for_each_member(const Scanner& scan, std::size_t from, OnMember on_member) {
  // Every structural slip, whether a missing quote, colon or comma or a text that breaks off, is
  // answered as kSnapshotNotJson.
  if (scan.at(from) != '{') return error(std::string(kSnapshotNotJson));
  std::size_t at = scan.skip_space(from + 1);
  if (scan.at(at) == '}') return at + 1;
  for (;;) {
    if (scan.at(at) != '"') return error(std::string(kSnapshotNotJson));
    auto key_end = scan.string_end(at);
    if (!key_end) return error(std::string(kSnapshotNotJson));
    const auto raw_key = scan.slice(at, *key_end);
    at = scan.skip_space(*key_end);
    if (scan.at(at) != ':') return error(std::string(kSnapshotNotJson));
    const std::size_t value_from = scan.skip_space(at + 1);
    auto value_to = scan.value_end(value_from);
    if (!value_to) return error(std::string(kSnapshotNotJson));
    // The callback sees the members in text order, duplicates included. It cannot stop the walk,
    // so callers note a failure and pass over the members that follow.
    on_member(Member{decode_string(raw_key), raw_key, value_from, *value_to});
    at = scan.skip_space(*value_to);
    if (scan.at(at) == '}') return at + 1;
    if (scan.at(at) != ',') return error(std::string(kSnapshotNotJson));
    at = scan.skip_space(at + 1);
  }
}

// The text id of the record at [from, to), or nothing.
std::optional<std::string> record_id(const Scanner& scan, std::size_t from) {
  std::optional<std::string> id;
  // The whole record is walked. The first id member holding a string counts, and a record that
  // does not scan is taken as having no id, so merge_array keeps it.
  auto walked = for_each_member(scan, from, [&](const Member& member) {
    if (!id && member.key == "id" && scan.at(member.value_from) == '"') {
      id = decode_string(scan.slice(member.value_from, member.value_to));
    }
  });
  if (!walked) return std::nullopt;
  return id;
}

// The array at [from, to) without the records `changed` replaces, then the
// changed records.
Status merge_array(const Scanner& scan, std::size_t from, std::size_t to, const RecordSet& changed,
                   MergeOut& out) {
  if (scan.at(from) != '[') return error(std::string(kSnapshotNotJson));
  out += '[';
  bool first = true;
  std::size_t at = scan.skip_space(from + 1);
  if (scan.at(at) != ']') {
    for (;;) {
      auto end = scan.value_end(at);
      // A value ending past `to` ran beyond the member that for_each_member measured.
      if (!end || *end > to) return error(std::string(kSnapshotNotJson));
      const auto id = scan.at(at) == '{' ? record_id(scan, at) : std::nullopt;
      // A snapshot record whose id the change sets wrote or deleted is left out here, and a
      // written one is added at the end, so a changed record moves to the array's tail: [a1,b1,c1]
      // with b written and c deleted gives [a1,b2].
      if (!id || !changed.contains(*id)) {
        if (!first) out += ',';
        out += scan.slice(at, *end);
        first = false;
      }
      at = scan.skip_space(*end);
      if (scan.at(at) == ']') break;
      if (scan.at(at) != ',') return error(std::string(kSnapshotNotJson));
      at = scan.skip_space(at + 1);
    }
  }
  // Changed records come in the order their ids first appeared in the change sets; deleted ones
  // are empty and skipped.
  for (const auto& record : changed.records()) {
    if (!record) continue;
    if (!first) out += ',';
    out += record->dump();
    first = false;
  }
  out += ']';
  return ok_status();
}

// Writes only the records still present, so a RecordSet that holds only deletions gives [].
void append_records(const RecordSet& records, MergeOut& out) {
  out += '[';
  bool first = true;
  for (const auto& record : records.records()) {
    if (!record) continue;
    if (!first) out += ',';
    out += record->dump();
    first = false;
  }
  out += ']';
}

// Each store the change sets did not touch is copied as written, and each one they touched is
// merged. Stores the snapshot lacks come after, in name order.
Status merge_kv(const Scanner& scan, std::size_t from, const Changes& changes, MergeOut& out) {
  out += '{';
  bool first = true;
  std::set<std::string, std::less<>> seen;
  std::optional<Error> failed;
  auto walked = for_each_member(scan, from, [&](const Member& member) {
    if (failed) return;
    if (!first) out += ',';
    first = false;
    out += member.raw_key;
    out += ':';
    // Keeping the decoded key lets the loop below tell which changed stores the snapshot already
    // had.
    seen.insert(member.key);
    const auto store = changes.kv.find(member.key);
    if (store == changes.kv.end()) {
      out += scan.slice(member.value_from, member.value_to);
    } else if (auto merged =
                   merge_array(scan, member.value_from, member.value_to, store->second, out);
               !merged) {
      failed = merged.error();
    }
  });
  if (!walked) return walked.error();
  if (failed) return *failed;
  // A store named only in removed has an entry in changes.kv, so it is added here as an empty
  // array.
  for (const auto& [store, records] : changes.kv) {
    if (seen.contains(store)) continue;
    if (!first) out += ',';
    first = false;
    out += Json(store).dump();
    out += ':';
    append_records(records, out);
  }
  out += '}';
  return ok_status();
}

// The shop made of the change sets alone; answers the revision it names.
long long snapshot_from_changes(const Changes& changes, MergeOut& out) {
  // When no change set names a usable revision, the new snapshot names 0.
  const long long revision = changes.revision.value_or(0);
  out += "{\"version\":1,\"orgId\":" + Json(changes.org_id).dump();
  // A missing exportedAt becomes an empty string; a missing lastWriteAt or meta becomes null.
  out += ",\"exportedAt\":" + changes.exported_at.value_or(Json("")).dump();
  out += ",\"revision\":" + std::to_string(revision);
  out += ",\"lastWriteAt\":" + changes.last_write_at.value_or(Json(nullptr)).dump();
  out += ",\"meta\":" + changes.meta.value_or(Json(nullptr)).dump();
  out += ",\"outbox\":";
  append_records(changes.outbox, out);
  out += ",\"kv\":{";
  bool first = true;
  // Stores come in name order, because changes.kv is a std::map.
  for (const auto& [store, records] : changes.kv) {
    if (!first) out += ',';
    first = false;
    out += Json(store).dump() + ":";
    append_records(records, out);
  }
  out += "}}";
  return revision;
}

// A value that does not parse comes back discarded, which revision_of turns into nothing.
Json value_at(const Scanner& scan, const Member& member) {
  return Json::parse(scan.slice(member.value_from, member.value_to), nullptr,
                     /*allow_exceptions=*/false);
}

std::optional<long long> integer_at(const Scanner& scan, const Member& member) {
  return revision_of(value_at(scan, member));
}

// A record a change set may carry: an object with a text id, of the shop.
bool is_record_of(const Json& record, std::string_view org_id) {
  return record.is_object() && record.contains("id") && record["id"].is_string() &&
         record.contains("orgId") && record["orgId"].is_string() &&
         record["orgId"].get_ref<const std::string&>() == org_id;
}

// Stops at the first bad record. A missing or non-string id or orgId gives kChangesRecordWithoutId
// before the organisation is compared, so a record that lacks an orgId is never reported as
// another organisation's.
Status check_records(const Json& records, std::string_view org_id) {
  if (!records.is_array()) return error(std::string(kChangesRecordWithoutId));
  for (const auto& record : records) {
    if (!record.is_object() || !record.contains("id") || !record["id"].is_string() ||
        !record.contains("orgId") || !record["orgId"].is_string()) {
      return error(std::string(kChangesRecordWithoutId));
    }
    if (!is_record_of(record, org_id)) return error(std::string(kChangesOfAnotherOrganisation));
  }
  return ok_status();
}

}  // namespace

// Refuses a change set the merge would misread: a wrong shape, another organisation's orgId in the
// set, its meta or any record, or ill-typed removed lists. Answers its revision, or nothing when
// that is absent or null; a revision that revision_of refuses gives kRevisionOutOfRange here,
// where collect_changes would pass over it.
Result<std::optional<long long>> check_change_set(std::string_view change_set,
                                                  std::string_view org_id) {
  auto parsed = parse_change_set(change_set);
  if (!parsed) return parsed.error();
  const Json& set = *parsed;
  if (set["orgId"].get_ref<const std::string&>() != org_id) {
    return error(std::string(kChangesOfAnotherOrganisation));
  }
  // The meta is the shop's own record: it names the shop it belongs to.
  if (set.contains("meta") && !set["meta"].is_null()) {
    const Json& meta = set["meta"];
    // A meta without an orgId is accepted.
    if (!meta.is_object() || (meta.contains("orgId") && meta["orgId"] != Json(org_id))) {
      return error(std::string(kChangesOfAnotherOrganisation));
    }
  }
  if (set.contains("outbox")) {
    if (auto checked = check_records(set["outbox"], org_id); !checked) return checked.error();
  }
  if (set.contains("kv")) {
    if (!set["kv"].is_object()) return error(std::string(kChangesRecordWithoutId));
    for (const auto& [store, rows] : set["kv"].items()) {
      if (auto checked = check_records(rows, org_id); !checked) return checked.error();
    }
  }
  if (set.contains("removed")) {
    if (!set["removed"].is_object()) return error(std::string(kChangesRecordWithoutId));
    for (const auto& [store, ids] : set["removed"].items()) {
      if (!ids.is_array()) return error(std::string(kChangesRecordWithoutId));
      for (const auto& id : ids) {
        if (!id.is_string()) return error(std::string(kChangesRecordWithoutId));
      }
    }
  }
  if (!set.contains("revision") || set["revision"].is_null()) {
    return std::optional<long long>();
  }
  const auto revision = revision_of(set["revision"]);
  if (!revision) return error(std::string(kRevisionOutOfRange));
  return std::optional<long long>(*revision);
}

// Reads only the top-level revision and orgId and builds nothing else; an empty or all-space text
// gives a default header.
Result<SnapshotHeader> snapshot_header(std::string_view snapshot) {
  const Scanner scan(snapshot);
  const std::size_t start = scan.skip_space(0);
  SnapshotHeader header;
  if (start == snapshot.size()) return header;
  auto walked = for_each_member(scan, start, [&](const Member& member) {
    if (member.key == "revision") {
      const Json value = value_at(scan, member);
      header.revision = revision_of(value);
      // "revision": -3 gives no revision with revision_out_of_range set, while "revision": null,
      // or no revision member, gives neither.
      header.revision_out_of_range = !value.is_null() && !header.revision;
    } else if (member.key == "orgId" && scan.at(member.value_from) == '"') {
      header.org_id = decode_string(scan.slice(member.value_from, member.value_to));
    }
  });
  if (!walked) return walked.error();
  return header;
}

// Unlike snapshot_header, a revision it cannot use reads as nothing, the same as one that is
// absent; with duplicate members, the last one counts.
Result<std::optional<long long>> snapshot_revision(std::string_view snapshot) {
  const Scanner scan(snapshot);
  const std::size_t start = scan.skip_space(0);
  if (start == snapshot.size()) return std::optional<long long>();
  std::optional<long long> revision;
  auto walked = for_each_member(scan, start, [&](const Member& member) {
    if (member.key == "revision") revision = integer_at(scan, member);
  });
  if (!walked) return walked.error();
  return revision;
}

namespace {

// The merge proper; answers the revision the merged snapshot names.
Result<std::optional<long long>> merge_into(std::string_view base,
                                            const std::vector<std::string>& change_sets,
                                            MergeOut& out, std::size_t* unreadable) {
  using Revision = std::optional<long long>;
  // With nothing to lay over, the base is passed on byte for byte, but its top level is still
  // walked for the revision, so a base that does not scan fails here too.
  if (change_sets.empty()) {
    auto named = snapshot_revision(base);
    if (!named) return named.error();
    out += base;
    return named;
  }
  auto collected = collect_changes(change_sets, unreadable);
  if (!collected) return collected.error();
  const Changes& changes = *collected;
  const Scanner scan(base);
  const std::size_t start = scan.skip_space(0);
  // An empty or all-space base means no snapshot is stored, so the shop is built from the change
  // sets alone.
  if (start == base.size()) return Revision(snapshot_from_changes(changes, out));

  Revision revision;
  out += '{';
  bool first = true;
  std::set<std::string, std::less<>> seen;
  std::optional<Error> failed;
  auto member_text = [&](std::string_view raw_key, std::string_view value) {
    if (!first) out += ',';
    first = false;
    out += raw_key;
    out += ':';
    out += value;
  };
  auto walked = for_each_member(scan, start, [&](const Member& member) {
    if (failed) return;
    seen.insert(member.key);
    const auto raw_value = scan.slice(member.value_from, member.value_to);
    // Members that the change sets carry replace the snapshot's in place; all the others are
    // copied as written.
    if (member.key == "meta" && changes.meta) {
      member_text(member.raw_key, changes.meta->dump());
    } else if (member.key == "revision") {
      // The merged revision is the higher of the stored and the changed one, so stored 40 with
      // changes naming 38 keeps 40. Without a changed revision, the raw text is kept, even one
      // integer_at could not read.
      const auto stored = integer_at(scan, member);
      revision = stored;
      if (changes.revision)
        revision = stored ? std::max(*stored, *changes.revision) : *changes.revision;
      member_text(member.raw_key,
                  changes.revision ? std::to_string(*revision) : std::string(raw_value));
    } else if (member.key == "lastWriteAt" && changes.last_write_at) {
      member_text(member.raw_key, changes.last_write_at->dump());
    } else if (member.key == "exportedAt" && changes.exported_at) {
      member_text(member.raw_key, changes.exported_at->dump());
    } else if (member.key == "outbox") {
      // Written by hand instead of through member_text, because merge_array streams the array into
      // out rather than answering it.
      if (!first) out += ',';
      first = false;
      out += member.raw_key;
      out += ':';
      if (auto merged = merge_array(scan, member.value_from, member.value_to, changes.outbox, out);
          !merged) {
        failed = merged.error();
      }
    } else if (member.key == "kv") {
      if (!first) out += ',';
      first = false;
      out += member.raw_key;
      out += ':';
      if (auto merged = merge_kv(scan, member.value_from, changes, out); !merged) {
        failed = merged.error();
      }
    } else {
      member_text(member.raw_key, raw_value);
    }
  });
  if (!walked) return walked.error();
  if (failed) return *failed;
  // Anything but whitespace after the top-level object's closing brace fails the merge.
  if (scan.skip_space(*walked) != base.size()) return error(std::string(kSnapshotNotJson));
  // Members the snapshot lacks are added after its own, in this fixed order; a missing exportedAt
  // is not added.
  if (!seen.contains("revision") && changes.revision) {
    revision = changes.revision;
    member_text("\"revision\"", std::to_string(*changes.revision));
  }
  if (!seen.contains("lastWriteAt") && changes.last_write_at) {
    member_text("\"lastWriteAt\"", changes.last_write_at->dump());
  }
  if (!seen.contains("meta") && changes.meta) member_text("\"meta\"", changes.meta->dump());
  if (!seen.contains("outbox")) {
    // A MergeOut without a sink collects the array, so that member_text can write it whole.
    MergeOut records;
    append_records(changes.outbox, records);
    member_text("\"outbox\"", records.take());
  }
  if (!seen.contains("kv")) {
    MergeOut kv;
    // Merging against an empty object lets merge_kv write every changed store as a new one.
    const Scanner empty("{}");
    if (auto merged = merge_kv(empty, 0, changes, kv); !merged) return merged.error();
    member_text("\"kv\"", kv.take());
  }
  out += '}';
  // Nothing when neither the snapshot nor the change sets name a usable revision.
  return revision;
}

}  // namespace

// Answers the merged text as one string; any change set that does not parse fails it.
Result<std::string> merge_snapshot_changes(std::string_view base,
                                           const std::vector<std::string>& change_sets) {
  // Empty change sets give a copy of the base without scanning it, unlike merge_into.
  if (change_sets.empty()) return std::string(base);
  MergeOut out;
  auto merged = merge_into(base, change_sets, out, nullptr);
  if (!merged) return merged.error();
  return out.take();
}

Result<std::optional<long long>> merge_snapshot_changes_into(
    std::string_view base, const std::vector<std::string>& change_sets, const MergeSink& sink,
    std::size_t* unreadable) {
  MergeOut out(&sink);
  auto merged = merge_into(base, change_sets, out, unreadable);
  // finish runs even after a failed merge, so the last buffered piece is still handed to the sink,
  // and a sink failure is answered ahead of the merge's own result.
  if (auto finished = out.finish(); !finished) return finished.error();
  return merged;
}

}  // namespace vantrel::storage
