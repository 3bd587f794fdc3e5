#pragma once
// Work folders under the shared temporary folder must be ours alone: a link, or a folder that
// someone else made first, could hand our files to another user.

#include <filesystem>

#include "engine/engine_error.hpp"

namespace pdf_engine {

// Accepts `folder` only when it is a real folder (not a link) owned by this user, and makes it
// private (0700). Otherwise "Could not create {}" with the reason.
EngineResult<void> claim_private_folder(const std::filesystem::path& folder);

}  // namespace pdf_engine
