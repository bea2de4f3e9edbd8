/*
 * Reads, merges and writes the best times of one day's cave, in a "key=value" file that shares its
 * line reader, time parser and time formatter with the main records. load parses whatever the file
 * holds and never fails. save takes the records lock and reloads the file. It leaves a later day's
 * file untouched; otherwise it keeps the shorter of each time for the same day and replaces the
 * file whole. The paths of the day's file and of its best runs are built beside the records file.
 */
#include "game/records/daily_records.hpp"

#include <cstdio>
#include <span>

#include "engine/files/file_replace.hpp"
#include "engine/math/decimal.hpp"
#include "game/records/records.hpp"

namespace pyrelle {
namespace {

// A date the game can have written: YYYYMMDD with a month and a day that exist in some year.
std::uint32_t parse_date(std::string_view value) {
    // 99991231 is the upper bound given to parse_unsigned, so anything larger, or anything it does
    // not read as a number, gives 0.
    const auto number = parse_unsigned(value, 99991231);
    if (!number.ok()) return 0;
    const auto date = static_cast<std::uint32_t>(number.value());
    const std::uint32_t month = date / 100 % 100;
    const std::uint32_t day = date % 100;
    // For example, 20261211 has month 12 and day 11 and is kept, while 20261311 has month 13 and
    // gives 0, as does any value under 10000, which has no year.
    if (date < 10000 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return date;
}

}  // namespace

DailyRecords parse_daily_records(std::string_view text) {
    DailyRecords records;
    // Unknown keys are skipped, and a key given twice keeps its last line, since each line
    // overwrites the field.
    for_each_setting(text, [&records](std::string_view key, std::string_view value) {
        if (key == "date") {
            records.date = parse_date(value);
        } else if (key == "best_time") {
            // A damaged time reads as nullopt, so that mode then counts as having no best time at
            // all.
            records.best_time = parse_time(value);
        } else if (key == "best_time_night") {
            records.best_time_night = parse_time(value);
        }
    });
    return records;
}

std::string format_daily_records(const DailyRecords& records) {
    // The date line is always written, even when it is 0; only the times that are present follow
    // it.
    return "date=" + std::to_string(records.date) + "\n" +
           format_times(records.best_time, records.best_time_night);
}

DailyRecords daily_records_of(const DailyRecords& loaded, std::uint32_t date) {
    // For example, a file of 20261210 read on 20261211 gives 20261211 with no times. A date of 0
    // never carries times forward, even from a file whose own date is 0.
    if (loaded.date != date || date == 0) return DailyRecords{date, std::nullopt, std::nullopt};
    return loaded;
}

DailyRecords DailyRecords::load(const std::filesystem::path& path) {
    const std::optional<std::string> text = read_settings_file(path);
    return text ? parse_daily_records(*text) : DailyRecords{};
}

Result<DailyRecords> DailyRecords::save(const std::filesystem::path& path,
                                        const std::filesystem::path& records_file,
                                        LockWait wait) const {
    // The lock lives until save returns, so the reload, the merge and the replacement all happen
    // under it. An empty lock that is not busy means going on without one.
    const RecordsLock lock = lock_records(records_file, wait);
    if (lock.busy)
        return lock_busy_failure("records du jour non sauvegardés (" + path.string() + ")");
    // Reloading under the lock picks up whatever another game saved after this one last loaded.
    const DailyRecords loaded = load(path);
    // For example, with 20261212 on disk and 20261211 here, nothing is written and these records
    // come back unchanged.
    if (loaded.date > date) return *this;
    const DailyRecords on_disk = daily_records_of(loaded, date);
    // The merged records keep this date. For example, 83.40 here and 81.00 on disk give 81.00, and
    // 83.40 with nothing on disk stays 83.40.
    DailyRecords merged = *this;
    merged.best_time = shorter_time(best_time, on_disk.best_time);
    merged.best_time_night = shorter_time(best_time_night, on_disk.best_time_night);
    const std::string text = format_daily_records(merged);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const Result<void> saved = replace_file(path, bytes);
    if (!saved.ok())
        return Failure{"records du jour non sauvegardés (" + path.string() + ") : " + saved.error(),
                       saved.error_code()};
    return merged;
}

std::filesystem::path daily_records_path(const std::filesystem::path& records_file) {
    return records_file.parent_path() / "pyrelle-jour.sav";
}

std::filesystem::path daily_run_path(const std::filesystem::path& records_file, bool night) {
    return records_file.parent_path() / (night ? "pyrelle-jour-nuit.rpl" : "pyrelle-jour.rpl");
}

std::string format_date(std::uint32_t date) {
    char text[32];
    // %02u pads day and month, so 20260305 gives "05/03/2026".
    std::snprintf(text, sizeof text, "%02u/%02u/%u", date % 100, date / 100 % 100, date / 10000);
    return text;
}

}  // namespace pyrelle
