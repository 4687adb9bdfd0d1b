// The edition the tests are built with (the EDITION option) as start-up
// completes it. A test that expects a value of the edition (a file name, the
// edition tag, a title, a switch) reads it here or from its runtime's
// profile, so that the suite holds for every edition; the literal values of
// one edition are checked by that edition's own tests (editions/<name>/).
#pragma once

#include <optional>
#include <string>

#include "common/build_profile.h"
#include "game/game_rules.h"

namespace fake {

// The edition completed without built-in settings: its file names, version
// page address and titles carry their codes.
inline launcher::Edition completedEdition(launcher::Edition edition = launcher::currentEdition()) {
  launcher::completeProfile(edition, std::nullopt);
  return edition;
}

// The tag start-up gives the edition: the names of the downloaded update and
// of the replacement script carry it.
inline std::string editionTag(const launcher::BuildProfile& profile) {
  return profile.productCode + "_" + profile.operatorTag;
}

// The title the hand-over gives the game window for a zone: the completed
// profile's zone title pattern filled with it (the game title with the zone
// in brackets without a pattern). The title rules of particular brands are
// tested on their own.
inline std::string zoneTitle(const launcher::BuildProfile& profile, const std::string& zone) {
  return launcher::handOverTitle({profile.zoneTitlePattern, false}, profile.gameTitle, zone);
}

}  // namespace fake
