/*
 * Looks up the caption at the player's current position, but only while its URL equals video_.
 */
#include "platform/media_player.h"
#include "platform/window.h"

namespace tarvo::platform {

std::string CaptionShow::textNow(bool on) const {
    if (!on || index_.empty() || !player_ || player_->URL() != video_) return {};
    return index_.textAt(player_->currentPosition());
}

}  // namespace tarvo::platform
