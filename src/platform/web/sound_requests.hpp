#pragma once

namespace pyrelle {

// Sends what the game asked of the synthesizer since the last call to the synthesizer on the
// page's audio thread, as one message; nothing when the sound does not play there. The page's
// loop calls it after each frame's steps.
void send_sound_requests();

}  // namespace pyrelle
