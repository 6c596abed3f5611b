#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "math/vector.h"
#include "scene/scene_tables.h"
#include "scene/statements.h"

// Reading a large scene in parts. A statement's reading depends only on
// where in the text it begins: its keyword, its values, where it ends and
// what it reports are the same whatever came before (only storing it
// depends on the state: the current material, the translation, the tables'
// fill). So a helper thread can read the statements of a later part of the
// text ahead, guessing that one begins at the start of the part's first line
// and again after each line it cannot read ahead. The reader, arriving at a
// position where a helper read a statement, is in step with it from there:
// it stores the statements read ahead, one after the other, exactly as if it
// had read them itself. A guess that was wrong is simply never arrived at.
// What a helper cannot read ahead (the statements that open files or write
// the camera, and any statement that would report something) it leaves to
// the reader.

// The values of a statement read ahead; the one its form reads is set.
struct AheadValues {
    const SceneObject* object = nullptr;  // a primitive's record
    const Material* material = nullptr;
    const Vector* point = nullptr;  // a translation or a light's position
};

class ReadingInParts {
public:
    // Cuts the text, at line starts, into up to `parts` parts, the reader's
    // own first, and starts a helper thread for each of the others.
    ReadingInParts(const char* text, size_t size, int parts);
    // Waits for the helpers.
    ~ReadingInParts();
    ReadingInParts(const ReadingInParts&) = delete;
    ReadingInParts& operator=(const ReadingInParts&) = delete;

    // Whether any part is read ahead.
    bool active() const { return !parts_.empty(); }

    // Called where the reader is about to read a word, at `at`: when helpers
    // read statements ahead from exactly there, hands each of those that
    // follow one another to `store` (with where its keyword begins and where
    // its line ends) and returns where the last one ends; otherwise returns
    // `at`.
    using Store = std::function<void(const Statement&, size_t wordStart, size_t end, const AheadValues&)>;
    size_t storeFrom(size_t at, const Store& store);

private:
    struct Part;
    std::vector<std::unique_ptr<Part>> parts_;
    size_t part_ = 0;  // the first part the reader has not passed
    size_t next_ = 0;  // the first of its statements not behind the reader
};
