#include "schema/translate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/tag_list.h"
#include "tests/support/list.h"
#include "zibname/zibname.h"

namespace zibname {
namespace {

using test::List;

std::string Translate(const std::string &schema) {
    std::array<char, 1024> out;
    out.fill('\x7f');
    const int32_t r = TranslatePattern(schema, out);
    if (r != 0) return "<error " + std::to_string(r) + ">";
    return out.data();
}

struct TranslationRow {
    std::string schema;
    std::string translated;
};

TEST(TranslatePattern, DefaultSchemaLists) {
    const TranslationRow rows[] = {
        {"$$$$####;", "%s%04d,r,p;"},
        {"$$$####a;$$$####b", "%s%04da,r,p;%s%04db,r,p"},
        {"####\\$$$$####;", "%04d\\%s%04d,b,r,p;"},
        {"%04d\\%s-%03d,p/50*50+1,r,p", "%04d\\%s-%03d,p/50*50+1,r,p;%04d\\%s-%03d,p/50*50+1,r,p"},
        {"$$$$$$$$.###;", "%s.%03d,r,p;"},
        {"$$$$####", "%s%04d,r,p*2-1;%s%04d,r,p*2"},
        {"$$$$$$$$.###", "%s.%03d,r,p*2-1;%s.%03d,r,p*2"},
        {"####\\$$$$####", "%04d\\%s%04d,b,r,p*2-1;%04d\\%s%04d,b,r,p*2"},
        {"$$$$####.###", "%s%04d.%03d,r,b,p*2-1;%s%04d.%03d,r,b,p*2"},
        {"%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2",
         "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2"},
        // The second list adds these.
        {"$$$$####.###;", "%s%04d.%03d,r,b,p;"},
        {"%04d\\%s%04d,@17,r,@0", "%04d\\%s%04d,@17,r,@0;%04d\\%s%04d,@17,r,@0"},
        {"%04d\\%s%04d,@17,r,@07", "%04d\\%s%04d,@17,r,@07;%04d\\%s%04d,@17,r,@07"},
        {"%04d\\%04d\\%04d,@27,@1,@0", "%04d\\%04d\\%04d,@27,@1,@0;%04d\\%04d\\%04d,@27,@1,@0"},
        {"%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0",
         "%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0;%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0"},
    };
    for (const TranslationRow &row : rows) {
        SCOPED_TRACE(row.schema);
        EXPECT_EQ(Translate(row.schema), row.translated);
    }
}

TEST(TranslatePattern, RunsEscapesAndSides) {
    const TranslationRow rows[] = {
        {"", ";"},
        {";", ";"},
        {"#", "%01d,p*2-1;%01d,p*2"},
        {"##########", "%10d,p*2-1;%10d,p*2"},
        {std::string(123, '#') + ";", "%123d,p;"},
        {"$;", "%s,r;"},
        {"%$$$$%###", "$%s#%02d,r,p*2-1;$%s#%02d,r,p*2"},
        {"%%###;", "%%%03d,p;"}, // "%%" is a literal and escapes nothing
        {"%%%#;", "%%#;"},
        {"$#;", "%s%01d,r,p;"},
        {"%d;", "%d;"}, // "%" before an ordinary character stays with it
        {"$$$$####,r,p", "%s%04d,r,p;%s%04d,r,p"},
        {"$$$$####;####", "%s%04d,r,p;%04d,p"},
        {"$$$$####,r,p*2-1;$$$$####", "%s%04d,r,p*2-1;%s%04d,r,p"},
        {"a;b;c", "a;b"},
        {"a;b;" + std::string(2000, '#'), "a;b"}, // the ignored third side has no limit
        {"####\\##\\$$$$", "%04d\\%02d\\%s,b,p*2-1,r;%04d\\%02d\\%s,b,p*2,r"},
        {"###-###-###;", "%03d-%03d-%03d,b,p,p;"},
        {"%s,\"a$#%\";", "%s,\"a$#%\";"},         // a hand-written list is copied as it stands
        {"x.y.###", "x.y.%03d,p*2-1;x.y.%03d,p*2"},
    };
    for (const TranslationRow &row : rows) {
        SCOPED_TRACE(row.schema.size() > 30 ? row.schema.substr(0, 30) + "..." : row.schema);
        EXPECT_EQ(Translate(row.schema), row.translated);
    }
}

} // namespace
} // namespace zibname
