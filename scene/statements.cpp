#include "scene/statements.h"

#include <vector>

#include "util/command_options.h"

namespace {

// Every keyword the format knows, in the order they are tried.
constexpr Statement statements[] = {
    {"eye", Form::eye, {}},
    {"translate", Form::translate, {}},
    {"image", Form::image, {}},
    {"light_position", Form::light, {}},
    {"material", Form::material, {}},
    {"texture", Form::texture, {}},
    // Ours: the statements of another file, read in this one's place.
    {"include", Form::include, {}},
    // Ours: the render's switches the scene asks for.
    {"options", Form::options, {}},
    {"sphere", Form::primitive, typeEllipsoid},
    {"squished_sphere", Form::primitive, typeEllipsoid},
    {"textured_sphere", Form::primitive, typeTexturedSphere},
    {"cylinder", Form::primitive, typeCylinder},
    {"cone", Form::primitive, typeCone},
    {"triangle", Form::primitive, typeTriangle},
    {"smooth_triangle", Form::primitive, typeSmoothTriangle},
    {"textured_triangle", Form::primitive, typeTexturedTriangle},
    {"smooth_textured_triangle", Form::primitive, typeSmoothTexturedTriangle},
    // Comments: the rest of the line is skipped like any statement's.
    {"#", Form::comment, {}},
    {"/*", Form::comment, {}},
};

}  // namespace

std::vector<std::string_view> allKeywords() {
    std::vector<std::string_view> words;
    for (const Statement& st : statements) words.push_back(st.keyword);
    return words;
}

const std::vector<std::string>& optionsWords() {
    static const std::vector<std::string> words = {"smooth", "bounded_shadows", "closed_edges"};
    return words;
}

std::string nearestKeyword(const std::string& word) {
    std::vector<std::string> keywords;
    for (const Statement& st : statements) {
        if (st.form != Form::comment) keywords.emplace_back(st.keyword);
    }
    return nearestWord(word, keywords);
}

const Statement* statementFor(std::string_view word) {
    for (const Statement& st : statements) {
        if (st.keyword == word) return &st;
    }
    return nullptr;
}
