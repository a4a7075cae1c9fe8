#include "platform/media_player.h"
#include "platform/window.h"

namespace tarvo::platform {

std::string CaptionShow::textNow(bool on) const {
    if (!on || !track_ || !player_ || player_->URL() != video_) return {};
    return captionTextAt(*track_, player_->currentPosition());
}

}  // namespace tarvo::platform
