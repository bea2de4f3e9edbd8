/*
 * Runs one game session: step is called once per frame, first counts run time and the sound
 * notice, then hands control to the current screen's step, then turns the level's sound events
 * into notes and sets the drone. Control moves from the title demo to play, pause and the death,
 * descent and victory screens, and return_to_title rebuilds everything from the same seed. The
 * seed for each depth depends only on the game seed and the depth. Record saves go through a lock;
 * when it is busy, they are marked unsaved so that save_pending can try them again.
 */
#include "game/game.hpp"

#include <cmath>
#include <utility>

#include "game/level/generate.hpp"
#include "game/records/records_place.hpp"
#include "game/world/world.hpp"

namespace pyrelle {
namespace {

constexpr float kTitleEventVolume = 0.45f;

// Normalised so a diagonal is as fast as a straight line: right and down together give (0.707,
// 0.707), not (1, 1).
Vec2 keys_direction(const Input& input) {
    float x = static_cast<float>(input.now.right) - static_cast<float>(input.now.left);
    float y = static_cast<float>(input.now.down) - static_cast<float>(input.now.up);
    const float length = std::sqrt(x * x + y * y);
    if (length > 1e-6f) return {x / length, y / length};
    return {0.0f, 0.0f};
}

// Counts the grains no longer present, so the pollen gathered on the level that has just ended.
std::uint32_t gathered_pollen(const Level& level) {
    std::uint32_t gone = 0;
    for (const PollenGrain& grain : level.pollen)
        gone += grain.present ? 0 : 1;
    return gone;
}

// Every follower starts on the player's firefly, with a phase 1.9 apart (0, 1.9, 3.8, ...).
void append_companions(Level& level, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) {
        level.companions.push_back(
            {level.firefly_pos.x, level.firefly_pos.y, static_cast<float>(k) * 1.9f});
    }
}

}  // namespace

// Unsigned arithmetic wraps, so any seed and depth give a value; neighbouring depths differ by
// 1000003 before the wrap.
std::uint64_t run_level_seed(std::uint64_t game_seed, std::uint32_t depth) {
    return game_seed * 0x5851F42D4C957F2Dull + static_cast<std::uint64_t>(depth) * 1000003ull;
}

// Each demo rebuild gets a new seed from the same game seed, so the title demo changes level after
// every ending.
std::uint64_t title_level_seed(std::uint64_t game_seed, std::uint64_t rebuilds) {
    return (rebuilds * 40503ull) ^ game_seed ^ 0x7171ull;
}

Game::Game(std::uint64_t game_seed, Level first_level)
    : level(std::move(first_level)), renderer(level), seed(game_seed) {}

// With no place facts there are no records and no file, so save and save_daily return at once and
// nothing is written.
Game Game::create(std::uint64_t seed) {
    const std::optional<PlaceFacts> facts = this_process_place_facts();
    if (!facts) return create(seed, Records{}, std::nullopt);
    return create(seed, choose_records_place(*facts));
}

Game Game::create(std::uint64_t seed, const RecordsPlace& place) {
    // Reads the older file when there is one. It stays remembered until the first successful save
    // to the new file clears it.
    Game game = create(seed, Records::load(place.older_file.value_or(place.file)), place.file);
    game.older_records_file = place.older_file;
    return game;
}

Game Game::create(std::uint64_t seed, Records records, std::optional<std::filesystem::path> file) {
    Game game(seed, generate_level(1, title_level_seed(seed, 0)));
    game.records = records;
    game.records_file = std::move(file);
    return game;
}

namespace {

// The records' folder, made when missing; false, with the line said, when it cannot be.
bool records_folder_ready(Game& game, const std::string& unsaved) {
    const Result<void> ready = prepare_records_folder(*game.records_file, game.older_records_file);
    if (!ready.ok()) game.reports.push_back(unsaved + " : " + ready.error());
    return ready.ok();
}

// What a save gave back: the records written (true), the lock held elsewhere (tried again
// later), or a line to say.
template <class T>
bool take_saved(Result<T> saved, T& into, bool& unsaved, std::vector<std::string>& reports) {
    if (saved.ok()) {
        into = std::move(saved).value();
        return true;
    }
    // A busy lock is not reported as an error; only the unsaved flag records that the save must be
    // tried again.
    if (lock_busy(saved)) {
        unsaved = true;
    } else {
        reports.push_back(saved.error());
    }
    return false;
}

}  // namespace

void Game::save(LockWait wait) {
    // Cleared first, and set again only by a busy lock, so a save that fails for another reason is
    // not retried.
    records_unsaved = false;
    if (!save_records || !records_file) return;
    if (!records_folder_ready(*this, "records non sauvegardés (" + records_file->string() + ")"))
        return;
    if (take_saved(records.save(*records_file, wait), records, records_unsaved, reports))
        older_records_file.reset();
}

void Game::save_daily(LockWait wait) {
    daily_unsaved = false;
    if (!save_records || !records_file || !daily_date) return;
    const std::filesystem::path file = daily_records_path(*records_file);
    if (!records_folder_ready(*this, "records du jour non sauvegardés (" + file.string() + ")"))
        return;
    take_saved(daily.save(file, *records_file, wait), daily, daily_unsaved, reports);
}

// Retries only the saves that a busy lock left unsaved.
void Game::save_pending(LockWait wait) {
    if (records_unsaved) save(wait);
    if (daily_unsaved) save_daily(wait);
}

void Game::start_daily(std::uint32_t date) {
    daily_date = date;
    const DailyRecords loaded =
        records_file ? DailyRecords::load(daily_records_path(*records_file)) : DailyRecords{};
    daily = daily_records_of(loaded, date);
}

void Game::record_daily_time() {
    new_daily_record = false;
    if (!daily_date) return;
    // Night runs have their own slot. A time equal to the best one is not a record, because the
    // comparison is strict.
    std::optional<float>& slot = night ? daily.best_time_night : daily.best_time;
    new_daily_record = !slot || *slot > run_time;
    if (!new_daily_record) return;
    slot = run_time;
    save_daily();
}

void Game::show_notice(std::uint8_t notice) {
    sound_notice = notice;
    sound_notice_timer = 1.5f;
}

void Game::toggle_ghost() {
    ghost.wanted = !ghost.wanted;
    sound_notice = ghost.wanted ? kGhostShown : kGhostHidden;
    sound_notice_timer = 1.5f;
}

void Game::enter_depth(std::uint32_t depth) {
    autopilot = Autopilot{};
    const bool hint_shown = level.moth_hint_shown;
    // The moth hint flag is carried across to the new level, so the hint is shown only once per
    // run.
    level = generate_level(depth, run_level_seed(seed, depth));
    level.moth_hint_shown = hint_shown;
    level.night = night;
    append_companions(level, companions_following);
    // Kept so that a death can put the follower count back to what it was on entering this depth.
    companions_at_level_start = companions_following;
    renderer_behind = true;
    // The deepest depth is saved the first time it is reached, even if the run never ends.
    if (depth > records.best_depth) {
        records.best_depth = depth;
        save();
    }
}

void Game::change_volume(std::int32_t steps) {
    // Computed in 64 bits so that a large step count cannot overflow before the clamp to 0..100.
    const std::int64_t wanted = std::int64_t{volume} + std::int64_t{steps} * kVolumeStep;
    volume = static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, 0, 100));
    synth.set_volume(static_cast<float>(volume) / 100.0f);
    sound_notice = kVolumeNotice;
    sound_notice_timer = 1.5f;
}

void Game::return_to_title() {
    // A fresh title game with the same seed and records. Settings, pending-save flags, the ghost
    // run and the daily state are carried over so that nothing unsaved or chosen is lost.
    Game fresh = create(seed, records, records_file);
    fresh.synth = std::move(synth);
    fresh.autopilot_on = autopilot_on;
    fresh.save_records = save_records;
    fresh.night = night;
    fresh.volume = volume;
    fresh.reports = std::move(reports);
    fresh.older_records_file = std::move(older_records_file);
    fresh.records_unsaved = records_unsaved;
    fresh.daily_unsaved = daily_unsaved;
    fresh.reduced_motion = reduced_motion;
    fresh.ghost.wanted = ghost.wanted;
    fresh.ghost.run = std::move(ghost.run);
    fresh.daily_date = daily_date;
    fresh.daily = daily;
    *this = std::move(fresh);
}

bool Game::step(const Input& input, float dt) {
    total_time += dt;
    if (input.pressed(&Keys::mute)) {
        sound_notice = synth.toggle_mute() ? kSoundMuted : kSoundOn;
        sound_notice_timer = 1.5f;
    }
    // A notice stays for 1.5 seconds after it is set, then returns to none.
    if (sound_notice != kNoSoundNotice) {
        sound_notice_timer -= dt;
        if (sound_notice_timer <= 0.0f) {
            sound_notice = kNoSoundNotice;
            sound_notice_timer = 0.0f;
        }
    }
    // Run time advances during play and during the death and descent screens, never on the title,
    // pause or victory screens.
    if (screen == Screen::Play || screen == Screen::Death || screen == Screen::Descent) {
        run_time += dt;
        ghost.count_step();
    }

    switch (screen) {
        case Screen::Title:
            step_title(input, dt);
            // The only false return: escape on the title screen.
            if (input.pressed(&Keys::escape)) return false;
            break;
        case Screen::Play:
            step_play(input, dt);
            break;
        case Screen::Pause:
            if (input.pressed(&Keys::action)) {
                screen = Screen::Play;
            } else if (input.pressed(&Keys::escape)) {
                return_to_title();
            }
            break;
        case Screen::Death:
        case Screen::Descent:
        case Screen::Victory:
            step_transition(input, dt);
            break;
    }
    play_level_sounds();
    play_ambient(dt);
    return true;
}

void Game::step_title(const Input& input, float dt) {
    const Vec2 direction = autopilot.steer(level, dt);
    const UpdateOutcome outcome = level.update(direction.x, direction.y, dt);
    // The demo never dies of darkness and shows no messages.
    level.energy = 1.0f;
    level.message.reset();
    // Any ending of the demo, whether death or exit, rebuilds it with the next demo seed.
    if (outcome != UpdateOutcome::Continue) {
        demo_rebuilds += 1;
        autopilot = Autopilot{};
        level = generate_level(1, title_level_seed(seed, demo_rebuilds));
        renderer_behind = true;
    }
    // Night mode can be toggled only once a best day time exists.
    if (records.best_time && (input.pressed(&Keys::left) || input.pressed(&Keys::right))) {
        night = !night;
    }
    if (input.pressed(&Keys::action)) {
        synth.play(cues.start_cue());
        run_time = 0.0f;
        extinctions = 0;
        pollen_total = 0;
        companions_following = 0;
        ghost.start_run();
        enter_depth(1);
        screen = Screen::Play;
    }
}

void Game::step_play(const Input& input, float dt) {
    const Vec2 direction = autopilot_on ? autopilot.steer(level, dt) : keys_direction(input);
    if (input.pressed(&Keys::action)) level.light_burst();
    const UpdateOutcome outcome = level.update(direction.x, direction.y, dt);
    // Companions are counted from this frame's events before play_level_sounds clears them.
    for (SoundEvent event : level.sound_events) {
        if (event == SoundEvent::CompanionJoined) companions_following += 1;
    }
    end_level_run(outcome);
    if (input.pressed(&Keys::escape)) screen = Screen::Pause;
}

void Game::end_level_run(UpdateOutcome outcome) {
    if (outcome == UpdateOutcome::Continue) return;
    pollen_total += gathered_pollen(level);
    screen_timer = 0.0f;
    if (outcome == UpdateOutcome::Died) {
        extinctions += 1;
        // Followers who joined during the failed attempt are dropped.
        companions_following = companions_at_level_start;
        screen = Screen::Death;
        synth.play(cues.death_cue());
        return;
    }
    ghost.leave_depth(level.depth, run_time);
    if (level.depth < kSourceDepth) {
        screen = Screen::Descent;
        synth.play(cues.descent_cue());
        return;
    }
    // Reached only at kSourceDepth or deeper, which is the run's end.
    std::optional<float>& slot = night ? records.best_time_night : records.best_time;
    new_record = !slot || *slot > run_time;
    if (new_record) {
        slot = run_time;
        save();
    }
    record_daily_time();
    screen = Screen::Victory;
    synth.play(cues.victory_cue());
}

void Game::step_transition(const Input& input, float dt) {
    const float t = screen_timer + dt;
    level.tick(dt);
    screen_timer = t;
    const bool action = input.pressed(&Keys::action);
    if (screen == Screen::Death) {
        // After a death the same depth is rebuilt, either after 3 seconds or on action after 1
        // second.
        if (t > 3.0f || (t > 1.0f && action)) {
            enter_depth(level.depth);
            screen = Screen::Play;
        }
    } else if (screen == Screen::Descent) {
        if (t > 2.5f) {
            enter_depth(level.depth + 1);
            screen = Screen::Play;
        }
    } else if (t > 7.5f && (action || input.pressed(&Keys::escape))) {
        return_to_title();
    }
}

void Game::play_level_sounds() {
    const bool deep = level.depth >= kSourceDepth;
    for (SoundEvent event : level.sound_events) {
        std::vector<Note> notes = cues.for_event(event, deep);
        if (screen == Screen::Title) {
            // On the title screen, demo events play at 0.45 of their volume.
            for (Note& note : notes)
                note.volume *= kTitleEventVolume;
        }
        synth.play(notes);
    }
    // Cleared so that no event is played twice.
    level.sound_events.clear();
}

void Game::play_ambient(float dt) {
    // Ticked on every screen, but its notes play and its danger drives the drone only during play.
    const AmbientCue tick = cues.tick(dt, level);
    switch (screen) {
        case Screen::Title:
            synth.set_drone(0.0f, 0.5f);
            break;
        case Screen::Play:
            synth.play(tick.notes);
            synth.set_drone(tick.danger, 1.0f);
            break;
        case Screen::Pause:
            synth.set_drone(0.0f, 0.3f);
            break;
        case Screen::Death:
        case Screen::Descent:
            synth.set_drone(0.0f, 0.6f);
            break;
        case Screen::Victory:
            synth.set_drone(0.0f, 0.0f);
            synth.play(cues.music(dt));
            break;
    }
}

}  // namespace pyrelle
