#include "scene/reading_in_parts.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "scene/scanner.h"
#include "scene/statement_values.h"
#include "util/huge_pages.h"
#include "util/memory_available.h"

namespace {

// The reader's own part (the first) is this many times as long as a
// helper's: a helper reads into fresh memory, which costs it more per
// statement than the reader pays for reading into its tables and then
// storing what the helpers read.
constexpr double readerShare = 1.2;

// One statement a helper read ahead.
struct AheadStatement {
    size_t start;      // where reading it began (before the blanks ahead of its keyword)
    size_t wordStart;  // its keyword
    size_t end;        // where the next statement's reading begins
    const Statement* statement;
    uint32_t value;  // its values: which of the part's objects, materials or points
};

// A helper reports nothing: a pattern that does not match completely leaves
// the statement to the reader, who reports it.
class Unreadable : public StatementValues::Listener {
public:
    void mismatch(const StatementValues&, StatementValues::Names, const Scanner::Match&) override { failed = true; }
    bool failed = false;
};

}  // namespace

struct ReadingInParts::Part {
    size_t begin = 0, end = 0;  // statements beginning in [begin, end) are read ahead
    std::vector<AheadStatement> statements;
    std::vector<SceneObject> objects;
    std::vector<Material> materials;
    std::vector<Vector> points;
    std::thread helper;

    void finish() {
        if (helper.joinable()) helper.join();
    }
    AheadValues valuesOf(const AheadStatement& s) const {
        AheadValues v;
        switch (s.statement->form) {
        case Form::primitive:
            v.object = &objects[s.value];
            break;
        case Form::material:
            v.material = &materials[s.value];
            break;
        case Form::translate:
        case Form::light:
            v.point = &points[s.value];
            break;
        default:
            break;
        }
        return v;
    }
    void readAhead(const char* text, size_t size);
    bool readOne(const Statement& st, Scanner& scanner, uint32_t& value);
};

// Reads one statement's values into the part's tables; false when it cannot
// be read ahead.
bool ReadingInParts::Part::readOne(const Statement& st, Scanner& scanner, uint32_t& value) {
    if (!readsOnlyItsOwnText(st.form)) return false;
    Unreadable listener;
    StatementValues values(scanner, st.keyword, listener);
    switch (st.form) {
    case Form::primitive:
        value = static_cast<uint32_t>(objects.size());
        values.readPrimitive(st.kind, objects.emplace_back());
        break;
    case Form::material:
        value = static_cast<uint32_t>(materials.size());
        values.readMaterial(materials.emplace_back());
        break;
    case Form::translate:
    case Form::light:
        value = static_cast<uint32_t>(points.size());
        values.readPoint(points.emplace_back());
        break;
    case Form::comment:
        // One whose tail is read as statements gets a warning there.
        return !commentOutrunsItsLine(scanner);
    default:
        return false;
    }
    // A statement whose line holds more is warned about where it stands.
    return !listener.failed && skippedAfterStatement(scanner).empty();
}

void ReadingInParts::Part::readAhead(const char* text, size_t size) {
    // Room for every object the part could hold (within a share of the
    // memory available), in huge pages where the system gives them
    // (thousands of small page faults would cost as much as the reading).
    objects.reserve(std::min((end - begin) / 16 + 1, memoryAvailable() / 4 / sizeof(SceneObject)));
    preferHugePages(objects.data(), objects.capacity() * sizeof(SceneObject));
    Scanner scanner(text, size);
    std::string word;
    size_t at = begin;
    while (at < end) {
        scanner.moveTo(at);
        if (!scanner.readWord(word)) break;
        AheadStatement s{at, scanner.lastWordStart(), 0, statementFor(word), 0};
        const size_t objectsBefore = objects.size(), materialsBefore = materials.size(), pointsBefore = points.size();
        if (s.statement == nullptr || !readOne(*s.statement, scanner, s.value)) {
            // Not read ahead: take up the next line.
            objects.resize(objectsBefore);
            materials.resize(materialsBefore);
            points.resize(pointsBefore);
            const void* nl = std::memchr(text + s.wordStart, '\n', size - s.wordStart);
            at = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : size;
            continue;
        }
        scanner.skipLine(lineBufferSize);
        s.end = scanner.position();
        statements.push_back(s);
        at = s.end;
    }
}

ReadingInParts::ReadingInParts(const char* text, size_t size, int parts) {
    // Each part after the first begins at a line start.
    const double shares = readerShare + (parts - 1);
    for (int k = 1; k < parts; ++k) {
        const size_t cut = static_cast<size_t>(static_cast<double>(size) * (readerShare + (k - 1)) / shares);
        const void* nl = std::memchr(text + cut, '\n', size - cut);
        const size_t begin = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : size;
        if (begin >= size) break;
        if (!parts_.empty()) {
            if (begin <= parts_.back()->begin) continue;
            parts_.back()->end = begin;
        }
        Part& part = *parts_.emplace_back(std::make_unique<Part>());
        part.begin = begin;
        part.end = size;
    }
    for (const std::unique_ptr<Part>& p : parts_) {
        Part& part = *p;
        try {
            part.helper = std::thread([&part, text, size] {
                try {
                    part.readAhead(text, size);
                } catch (const std::bad_alloc&) {
                    part.statements.clear();  // out of memory: the reader reads it all
                }
            });
        } catch (const std::system_error&) {
            // No thread: the reader reads this part itself.
        }
    }
}

ReadingInParts::~ReadingInParts() {
    for (const std::unique_ptr<Part>& part : parts_) part->finish();
}

size_t ReadingInParts::storeFrom(size_t at, const Store& store) {
    while (part_ < parts_.size()) {
        Part& part = *parts_[part_];
        if (at < part.begin) return at;
        part.finish();
        const std::vector<AheadStatement>& read = part.statements;
        while (next_ < read.size() && read[next_].start < at) ++next_;
        if (next_ == read.size()) {
            ++part_;
            next_ = 0;
            continue;
        }
        if (read[next_].start != at) return at;
        // In step: the statements that follow one another from here.
        do {
            const AheadStatement& s = read[next_];
            store(*s.statement, s.wordStart, s.end, part.valuesOf(s));
        } while (++next_ < read.size() && read[next_].start == read[next_ - 1].end);
        at = read[next_ - 1].end;
    }
    return at;
}
