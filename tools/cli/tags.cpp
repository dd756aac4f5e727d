/*
 * Reads each tag once and puts its value both into a JSON object and into a table row. The
 * reporter then prints one of the two.
 */
#include "tools/cli/tags.h"

#include "tools/cli/reporter.h"

namespace zibname::tool {

void PrintTags(const Context &context, std::span<const NamedTag> tags, Json object,
               const std::vector<std::pair<std::string, std::string>> &extra) {
    Table table;
    for (const NamedTag &tag : tags) {
        if (tag.integer) {
            int32_t value = 0;
            // A tag that cannot be read is shown as 0.
            if (ZibNameGetLongTag(context, tag.id, &value) != ZIBNAME_OK) value = 0;
            object[tag.name] = value;
            table.Add({tag.name, std::to_string(value)});
            continue;
        }
        std::string text = context.Text(tag.id);
        // The directory as the user gave it, not as the library's format text.
        if (tag.id == NamePrefix) text = UnescapePrefix(text);
        object[tag.name] = text;
        table.Add({tag.name, text});
    }
    // A key that repeats a tag's name replaces its JSON member but adds a second table row.
    for (const auto &[key, text] : extra) {
        object[key] = text;
        table.Add({key, text});
    }
    Out().Results({object}, table);
}

} // namespace zibname::tool
