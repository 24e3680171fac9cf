// The name map's bindings: tokens for the user's strings and the "% name" lines of a names
// file, as the library's csv2stem makes and reads them, and the library's reserved words, so
// that both front-ends agree.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <string>
#include <tuple>
#include <vector>
#include "namemap.h"

namespace py = pybind11;

// Requests are (role, user's string, first declared value) with the roles 0 class,
// 1 attribute, 2 value.
static std::vector<std::string>
tokens_of(const std::vector<std::tuple<int, std::string, bool>> &requests) {
    std::vector<name_request_t> req;
    for (const auto &[role, user, first] : requests) {
        if (role < ROLE_CLASS || role > ROLE_VALUE) throw std::invalid_argument("no such role");
        req.push_back({(name_role_t)role, user, first});
    }
    return make_tokens(req);
}

static py::object map_entry(const std::string &line) {
    name_role_t role;
    std::string token, user;
    if (!parse_map_line(line.c_str(), &role, &token, &user)) return py::none();
    return py::make_tuple((int)role, token, user);
}

void register_names(py::module_ &m) {
    m.def("make_tokens", &tokens_of);
    m.def("map_line", [](int role, const std::string &token, const std::string &user) {
        if (role < ROLE_CLASS || role > ROLE_VALUE) throw std::invalid_argument("no such role");
        return map_line((name_role_t)role, token, user);
    });
    m.def("map_entry", &map_entry);
    m.def("reserved_words", &reserved_words);
}
