// Change sets laid over a shop snapshot. A change set has the snapshot's own
// shape (version, orgId, revision, lastWriteAt, meta, outbox, kv) but holds
// only the records written since the shell's copy was last brought up to
// date, and in "removed" the ids deleted since then by store; laying the
// change sets over the snapshot in the order they came gives the whole shop
// again. The snapshot itself is scanned, not parsed into
// values: it runs to hundreds of megabytes, while the change sets are small.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vantrel::storage {

inline constexpr std::string_view kChangesNotAnObject =
    "Shop changes must be a JSON object with a text orgId";
inline constexpr std::string_view kSnapshotNotJson = "Stored shop snapshot is not valid JSON";
inline constexpr std::string_view kChangesOfAnotherOrganisation =
    "Shop changes belong to another organisation";
inline constexpr std::string_view kSnapshotOfAnotherOrganisation =
    "Shop snapshot belongs to another organisation";
inline constexpr std::string_view kChangesRecordWithoutId =
    "Shop changes hold a record without a text id and orgId";
inline constexpr std::string_view kRevisionOutOfRange =
    "A shop's revision must be a whole number from 0 to 9007199254740991";

// The page counts write revisions in a JavaScript number: past this one it
// could no longer tell two revisions apart, so no copy may name a larger one.
inline constexpr long long kMaxRevision = 9007199254740991LL;

// Checks one change set as it arrives, so that the journal never holds one
// that a later merge could not read or that belongs to another shop: it is
// of `org_id` (so is every record and the meta it carries), every record has
// a text id, and a revision it names is within kMaxRevision. Answers the
// write revision it brings the copy to, when it names one.
Result<std::optional<long long>> check_change_set(std::string_view change_set,
                                                  std::string_view org_id);

// The write revision a whole snapshot names (its top-level "revision"), found
// by a scan of its members; nothing when it names none or is empty.
Result<std::optional<long long>> snapshot_revision(std::string_view snapshot);

// What a whole snapshot names of itself, found by the same scan: its
// revision and its organisation (nothing where it names none).
struct SnapshotHeader {
  std::optional<long long> revision;
  std::optional<std::string> org_id;
  bool revision_out_of_range = false;
};
Result<SnapshotHeader> snapshot_header(std::string_view snapshot);

// `base` (empty when the shell holds no snapshot yet) with every change set
// laid over it in order: a record of a change set replaces the record of the
// same store and id, or is added, and an id it names as removed drops the
// record of that store and id (a later change set may write it again); the
// meta, revision and times of the latest change set that carries them win.
Result<std::string> merge_snapshot_changes(std::string_view base,
                                           const std::vector<std::string>& change_sets);

// Takes each piece of a merged snapshot as it is made, in order.
using MergeSink = std::function<Status(std::string_view)>;

// The same merge handed to `sink` a piece at a time (of about a megabyte), so
// that the merged shop is never held whole beside the snapshot it came from;
// answers the write revision the merged snapshot names. A sink's failure
// stops the writing and is the answer. With `unreadable` a change set that
// cannot be read is passed over and counted there, instead of failing the
// merge (a salvage of a damaged copy).
Result<std::optional<long long>> merge_snapshot_changes_into(
    std::string_view base, const std::vector<std::string>& change_sets, const MergeSink& sink,
    std::size_t* unreadable = nullptr);

}  // namespace vantrel::storage
