/*
 * Reads the values of one scene statement through a scanner, one pattern at a time. Each pattern
 * carries names for its numbers. When a pattern does not match completely, the match and those
 * names go to the listener. The listener can call describe to turn them into a message naming the
 * value or punctuation expected and what stood there instead. The read methods encode each
 * statement's punctuation. The two free functions inspect the text after a statement, up to
 * lineBufferSize - 1 bytes.
 */
#include "scene/statement_values.h"

#include <cstring>

#include "scene/statements.h"
#include "util/printable.h"

void StatementValues::scan(const char* pattern, Names names, std::initializer_list<double*> out) {
    // Returns nothing: a mismatch is only reported, and the statement's remaining scans still run.
    const Scanner::Match m = scanner_.scan(pattern, out.begin());
    if (!m.complete) listener_.mismatch(*this, names, m);
}

std::string StatementValues::describeNext() const {
    const int c = scanner_.peek();
    if (c < 0) return "the end of the file";
    if (c == '\n' || c == '\r') return "the end of the line";
    if (isScanSpace(c)) return "a blank";
    std::string token;
    // At most 16 bytes, stopping at a blank or a NUL, so a long token is cut short.
    for (size_t p = scanner_.position(); p < scanner_.size() && token.size() < 16; ++p) {
        const char ch = scanner_.text()[p];
        if (isScanSpace(static_cast<unsigned char>(ch)) || ch == '\0') break;
        token.push_back(ch);
    }
    return "'" + printable(token) + "'";
}

std::string StatementValues::describe(Names names, const Scanner::Match& m) const {
    const std::string keyword(keyword_);
    std::string message = keyword + ": ";
    const char* const* name = names.begin();
    // failedAt points into the pattern, and stored counts the values stored before it. In "%lf %lf
    // %lf", stopping after x gives "expected a number for the y".
    if (m.failedAt[0] == '%') {
        message += "expected a number for the " + std::string(name[m.stored]);
    } else {
        message += "expected '" + std::string(1, m.failedAt[0]) + "'";
        if (m.failedAt[0] == '{') {
            message += " after " + keyword;
        } else if (m.stored > 0) {
            message += " right after the " + std::string(name[m.stored - 1]);
        } else if (m.stored < static_cast<int>(names.size())) {
            message += " before the " + std::string(name[m.stored]);
        }
    }
    return message + ", found " + describeNext();
}

void StatementValues::readPoint(Vector& v) {
    brace();
    scan("%lf %lf %lf", {"x", "y", "z"}, {&v.x, &v.y, &v.z});
}

void StatementValues::readImageCorners(ImagePlane& plane) {
    brace();
    Vector* corners[4] = {&plane.corner0, &plane.corner1, &plane.corner2, &plane.corner3};
    for (int i = 0; i < 4; ++i) {
        Vector& c = *corners[i];
        // The last corner's pattern has no trailing blank, so nothing past its '>' is consumed.
        scan(i < 3 ? "<%lf %lf %lf> " : "<%lf %lf %lf>", {"corner's x", "corner's y", "corner's z"},
             {&c.x, &c.y, &c.z});
    }
}

void StatementValues::readMaterial(Material& m) {
    brace();
    scan("<%lf %lf %lf> ", {"surface red", "surface green", "surface blue"},
         {&m.surfaceColor.r, &m.surfaceColor.g, &m.surfaceColor.b});
    scan("<%lf %lf %lf> ", {"specular red", "specular green", "specular blue"},
         {&m.specularColor.r, &m.specularColor.g, &m.specularColor.b});
    scan("<%lf %lf %lf %lf> ", {"ambient coefficient", "diffuse coefficient", "specular coefficient", "shininess"},
         {&m.ambient, &m.diffuse, &m.specular, &m.shininess});
    scan("%lf", {"transparency"}, {&m.transparency});
    // The leading blank lets the refraction indices stand after any whitespace, including none.
    scan(" <%lf %lf>", {"inside refraction index", "outside refraction index"}, {&m.insideIndex, &m.outsideIndex});
}

void StatementValues::readPrimitive(ObjectType type, SceneObject& o) {
    // The type is set before any scan, so it holds even when the values do not match.
    o.type = type;
    brace();

    const Names centre = {"centre x", "centre y", "centre z"};
    auto sphere = [&] {
        scan("<%lf, %lf, %lf>, ", centre, {&o.center.x, &o.center.y, &o.center.z});
        scan("%lf", {"radius"}, {&o.radius});
        // Gives a sphere the same radii as a squished sphere, so both can be handled as
        // typeEllipsoid.
        o.radii = Triple{o.radius, o.radius, o.radius};
    };
    auto upright = [&](Names base) {
        scan("<%lf, %lf, %lf>, ", base, {&o.center.x, &o.center.y, &o.center.z});
        scan("%lf, %lf", {"radius", "height"}, {&o.radius, &o.height});
    };
    const Names vertex = {"corner's x", "corner's y", "corner's z"};
    const Names normal = {"normal's x", "normal's y", "normal's z"};
    const Names uv = {"texture u", "texture v"};
    auto point = [&](const char* pattern, Names names, Vector& v) { scan(pattern, names, {&v.x, &v.y, &v.z}); };
    // Corners 0 and 1 end in ", ", corner 2 in a blank (so the brace may
    // stand on a later line).
    auto corners = [&](auto&& corner) {
        for (int i = 0; i < 3; ++i) corner(i, i == 2);
        // Computed once all three corners are scanned, whether or not each scan matched.
        triangleNormal(o.vertices[0], o.vertices[1], o.vertices[2], o.faceNormal);
    };
    switch (type) {
    case typeEllipsoid:
        // Both sphere and squished_sphere map to typeEllipsoid; only the keyword tells them apart.
        if (keyword_ == "sphere") {
            sphere();
        } else {  // squished_sphere
            scan("<%lf, %lf, %lf>, ", centre, {&o.center.x, &o.center.y, &o.center.z});
            scan("<%lf, %lf, %lf>", {"x radius", "y radius", "z radius"}, {&o.radii.x, &o.radii.y, &o.radii.z});
            auto larger = [](double a, double b) { return a > b ? a : b; };
            // The largest radius, as the header's radius field says for an ellipsoid.
            o.radius = larger(o.radii.x, larger(o.radii.y, o.radii.z));
        }
        break;
    case typeTexturedSphere:
        sphere();
        break;
    case typeCylinder:
        upright(centre);
        break;
    case typeCone:
        // Stored in apex form: the centre moves up to the apex and the height
        // points back down to the base.
        upright({"base x", "base y", "base z"});
        // Example: base y = 1, height 3 gives apex y = 4 and a stored height of -3.
        o.center.y += o.height;
        o.height *= -1.0;
        break;
    case typeTriangle:
        corners(
            [&](int i, bool last) { point(last ? "<%lf, %lf, %lf> " : "<%lf, %lf, %lf>, ", vertex, o.vertices[i]); });
        break;
    case typeSmoothTriangle:
        corners([&](int i, bool last) {
            point("<%lf, %lf, %lf>, ", vertex, o.vertices[i]);
            point(last ? "<%lf, %lf, %lf> " : "<%lf, %lf, %lf>, ", normal, o.normals[i]);
        });
        break;
    case typeTexturedTriangle:
        corners([&](int i, bool last) {
            point("<%lf, %lf, %lf>, ", vertex, o.vertices[i]);
            scan(last ? "<%lf, %lf> " : "<%lf, %lf>, ", uv, {&o.texU[i], &o.texV[i]});
        });
        break;
    case typeSmoothTexturedTriangle:
        // Its u and v have no comma between them.
        corners([&](int i, bool last) {
            point("<%lf, %lf, %lf>, ", vertex, o.vertices[i]);
            point("<%lf, %lf, %lf>, ", normal, o.normals[i]);
            scan(last ? "<%lf %lf> " : "<%lf %lf>, ", uv, {&o.texU[i], &o.texV[i]});
        });
        break;
    }
}

bool commentOutrunsItsLine(const Scanner& scanner) {
    const char* text = scanner.text();
    const size_t at = scanner.position();
    // Measures from the scanner's position up to and including the next newline, or to the end of
    // the text when there is none.
    const void* end = std::memchr(text + at, '\n', scanner.size() - at);
    const size_t rest =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - (text + at)) + 1 : scanner.size() - at;
    return rest > lineBufferSize - 1;
}

std::string skippedAfterStatement(const Scanner& scanner) {
    const char* text = scanner.text();
    size_t end = scanner.position();
    // Takes at most lineBufferSize - 1 bytes, stopping after a newline.
    for (size_t taken = 0; taken + 1 < lineBufferSize && end < scanner.size(); ++taken) {
        if (text[end++] == '\n') break;
    }
    const std::string_view rest(text + scanner.position(), end - scanner.position());
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < rest.size() && isScanSpace(static_cast<unsigned char>(rest[at]))) ++at;
    };
    skipBlanks();
    // A single closing brace, with blanks on either side, counts as the statement's own end.
    if (at < rest.size() && rest[at] == '}') ++at;
    skipBlanks();
    const std::string_view tail = rest.substr(at);
    if (tail.empty() || tail[0] == '#' || tail.substr(0, 2) == "/*") return "";
    size_t first = 0, last = rest.size();
    while (first < last && isScanSpace(static_cast<unsigned char>(rest[first]))) ++first;
    while (last > first && isScanSpace(static_cast<unsigned char>(rest[last - 1]))) --last;
    // Trims the whole taken text rather than the tail, so a brace that preceded the leftover words
    // is included in the result.
    return std::string(rest.substr(first, last - first));
}
