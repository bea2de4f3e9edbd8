/*
 * Paints one frame of the game. Game::render first has level_renderer bring the world renderer up
 * to the current level. It then paints the world, unless the end screen already covers every
 * pixel, and draws the ghost on every screen but the title and the end. Next comes the layer for
 * the current screen, and last the notice box in the lower right. The screen layers only read the
 * game's timers, records and counters; only level_renderer changes the game, by resetting the
 * renderer once and clearing renderer_behind.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/image/text.hpp"
#include "engine/math/float_math.hpp"
#include "game/draw/hud.hpp"
#include "game/draw/screens.hpp"
#include "game/game.hpp"
#include "game/game_victory.hpp"
#include "game/records/daily_records.hpp"
#include "game/world/biome.hpp"
#include "game/world/world.hpp"

namespace pyrelle {
namespace {

// "Caverne du 11/12/2026", with the day's best time of the mode once there is one.
std::string daily_line(const Game& game) {
    // Needs daily_date to hold a value; draw_title calls this only when it does.
    std::string line = "Caverne du " + format_date(*game.daily_date);
    const std::optional<float>& best =
        game.night ? game.daily.best_time_night : game.daily.best_time;
    if (best) line += " : " + format_time(*best);
    return line;
}

void draw_title(const Game& game, Canvas& canvas) {
    darken(canvas, 0.55f);
    // The pulse swings between 0.7 and 1.0, one cycle about every 4.2 s, and drives both the glow
    // and the title's brightness.
    const float pulse = 0.85f + 0.15f * fmath::sin(1.5f * game.total_time);
    const std::int32_t title_width = text_width("PYRELLE", 4);
    canvas.glow(0x5A4614, 160.0f, 52.0f, 0.7f * static_cast<float>(title_width), pulse);
    // A dark copy is drawn first, one pixel lower than the bright title drawn over it, so it shows
    // as a shadow.
    draw_text(canvas, 161 - title_width / 2, 39, "PYRELLE", 0x3C280A, 4);
    draw_centred(canvas, 38, "PYRELLE", faded(255, 225, 120, pulse), 4);
    draw_centred(canvas, 78, "Allume les lanternes. Ne t'éteins pas.", 0xBEAFC8);
    // Blinks: the line shows for the first 65 % of each 0.625 s cycle of 1.6 × total_time.
    if (fraction(1.6f * game.total_time) < 0.65f) {
        draw_centred(canvas, 104, "Entrée pour commencer", 0xFFEBAA);
    }
    draw_centred(canvas, 154, "ZQSD / flèches : voler    Espace : éclat", 0x786E87);
    draw_centred(canvas, 165, "M : son     Échap : quitter", 0x786E87);
    // The day/night choice is offered only once a day-mode best time exists.
    if (game.records.best_time) {
        if (game.night) {
            draw_centred(canvas, 91, "<  Nuit noire  >", 0xAA96E6);
        } else {
            draw_centred(canvas, 91, "<  Nuit claire  >", 0xC8B98C);
        }
    }
    const std::optional<float>& best =
        game.night ? game.records.best_time_night : game.records.best_time;
    std::string bottom;
    // The first that applies wins: the mode's best time, the night hint, then the depth record. A
    // day game with best_depth 1 shows no line.
    if (best) {
        bottom = "Source atteinte en " + format_time(*best);
    } else if (game.night) {
        bottom = "Moins de lumière, plus de dangers";
    } else if (game.records.best_depth > 1) {
        bottom = "Record : profondeur " + std::to_string(game.records.best_depth) + "/" +
                 std::to_string(kSourceDepth);
    }
    if (!bottom.empty()) draw_centred(canvas, 120, bottom, 0xA08C5A);
    if (game.daily_date) draw_centred(canvas, 132, daily_line(game), 0x8CA0BE);
}

void draw_pause(const Game& game, Canvas& canvas) {
    draw_hud(game.level, canvas);
    darken(canvas, 0.4f);
    draw_centred(canvas, 56, "PAUSE", 0xFFE178, 3);
    draw_centred(canvas, 92, "Entrée : reprendre", 0xE6DCC8);
    draw_centred(canvas, 106, "Échap : retour au titre", 0xA096AF);
    draw_centred(canvas, 120, "M : son", 0xA096AF);
}

}  // namespace

void draw_replay_pause(Canvas& canvas) {
    darken(canvas, 0.4f);
    draw_centred(canvas, 56, "PAUSE", 0xFFE178, 3);
    draw_centred(canvas, 92, "Entrée : reprendre la relecture", 0xE6DCC8);
    draw_centred(canvas, 106, "Échap : fin de la relecture", 0xA096AF);
}

namespace {

void draw_death(const Game& game, Canvas& canvas) {
    const float t = game.screen_timer;
    // The factor falls linearly from 1 at t = 0 to its floor of 0.15 at about t = 1.02 s. The
    // message then fades in between 0.6 s and 1.2 s.
    darken(canvas, std::clamp(1.0f - t / 1.2f, 0.15f, 1.0f));
    if (t > 0.6f) {
        const float c = std::min((t - 0.6f) / 0.6f, 1.0f);
        draw_centred(canvas, 86, "Ta lumière s'est éteinte...", faded(220, 190, 140, c));
    }
}

void draw_descent(const Game& game, Canvas& canvas) {
    const float t = game.screen_timer;
    // The factor falls from 1 to 0 over the first second. The banner starts at 0.8 s and is fully
    // drawn at 1.3 s.
    darken(canvas, std::clamp(1.0f - t, 0.0f, 1.0f));
    if (!(t > 0.8f)) return;
    // The level is still the one being left, so the banner names the depth below it.
    const std::uint32_t d = game.level.depth + 1;
    const float a = std::min((t - 0.8f) * 2.0f, 1.0f);
    const std::string banner = d == kSourceDepth ? "La Source" : "Profondeur " + std::to_string(d);
    draw_centred(canvas, 82, banner, faded(170, 210, 255, a), 2);
    const Biome next = biome_of_depth(d);
    // The biome name appears only after 1.3 s, never for the Source, and only when the biome
    // changes.
    if (t > 1.3f && d != kSourceDepth && next != game.level.biome) {
        draw_centred(canvas, 104, biome_name(next),
                     faded(200, 190, 150, std::min((t - 1.3f) * 2.0f, 1.0f)));
    }
    // The split uses the banner's fade value a, so both appear together.
    if (const std::optional<float> split = game.ghost.shown_split()) {
        const std::uint32_t colour = split_colour(*split, game.night);
        draw_centred(canvas, 120, split_text(*split),
                     faded(static_cast<float>(red_of(colour)), static_cast<float>(green_of(colour)),
                           static_cast<float>(blue_of(colour)), a));
    }
}

std::string notice_text(const Game& game) {
    // The default branch covers kSoundOn and any unlisted value. kNoSoundNotice never reaches
    // here, because draw_sound_notice returns early.
    switch (game.sound_notice) {
        case kVolumeNotice:
            return "Volume : " + std::to_string(game.volume) + " %";
        case kSoundMuted:
            return "Son coupé";
        case kGhostShown:
            return "Fantôme affiché";
        case kGhostHidden:
            return "Fantôme masqué";
        case kNoGhostToRace:
            return "Pas de fantôme";
        default:
            return "Son rétabli";
    }
}

void draw_sound_notice(const Game& game, Canvas& canvas) {
    if (game.sound_notice == kNoSoundNotice) return;
    // The opacity is the timer capped at 1, so the box fades only while the timer is below 1.
    const float a = std::min(game.sound_notice_timer, 1.0f);
    const std::string text = notice_text(game);
    const std::int32_t w = text_width(text, 1);
    // The box pads the text by 3 px on each side and ends at x = 315. For w = 60 the box spans x
    // 249 to 315 and the text starts at 252.
    canvas.blend_rect(309 - w, 163, w + 6, 13, 0x000000, 0.6f * a);
    draw_text(canvas, 312 - w, 166, text, faded(230, 220, 200, a), 1);
}

}  // namespace

WorldRenderer& Game::level_renderer() {
    // What the renderer takes from a level (its cave, biome, seed and lakes) stays as the level
    // was generated, so making it the level's at the first picture rather than when the level
    // came gives the same pictures.
    if (renderer_behind) {
        // The reset happens once; clearing the flag makes later frames skip it.
        renderer.reset(level);
        renderer_behind = false;
    }
    return renderer;
}

void Game::render(Canvas& canvas) {
    // From 1.5 s on the end screen repaints every pixel: the world under it would not show.
    const bool world_hidden = screen == Screen::Victory && !(screen_timer < 1.5f);
    WorldRenderer& world = level_renderer();
    // The flash strength is set on every frame, so a change to reduced_motion shows at the next
    // picture.
    world.flash_strength = reduced_motion ? kReducedFlash : 1.0f;
    if (!world_hidden) world.render(level, canvas);
    if (screen != Screen::Title && screen != Screen::Victory)
        draw_ghost(ghost, level, seed, canvas);
    switch (screen) {
        case Screen::Title:
            draw_title(*this, canvas);
            break;
        case Screen::Play:
            draw_hud(level, canvas);
            // In night mode the running time is shown at the right, under the HUD.
            if (night) draw_right_aligned(canvas, 15, format_time(run_time), 0x9687C8);
            break;
        case Screen::Pause:
            draw_pause(*this, canvas);
            break;
        case Screen::Death:
            draw_death(*this, canvas);
            break;
        case Screen::Descent:
            draw_descent(*this, canvas);
            break;
        case Screen::Victory:
            draw_victory(*this, canvas);
            break;
    }
    draw_sound_notice(*this, canvas);
}

}  // namespace pyrelle
