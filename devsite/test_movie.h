// The site's Flash movie (written at build time by make_test_movie.py): a
// stage whose gold bar crosses a track while it plays, and a square that the
// keys R and G colour blue and green.
#pragma once

#include <string>

namespace devsite {

std::string testMovie();

}  // namespace devsite
