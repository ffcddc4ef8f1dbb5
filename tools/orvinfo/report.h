// orvinfo's output: a block of lines per movie for people, or JSON for scripts.
#pragma once

#include <string>
#include <vector>

#include "orvinfo/movie_facts.h"

namespace orvinfo {

std::string TextReport(const std::string &path, const MovieFacts &facts);

// A JSON object for one movie; JsonReport wraps several in an array.
std::string JsonObject(const std::string &path, const MovieFacts &facts);
std::string JsonReport(const std::vector<std::string> &objects);

}  // namespace orvinfo
