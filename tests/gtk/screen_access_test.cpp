// The schema dialog for keyboard and screen-reader users, on a real X
// server with real keys: which texts carry shortcuts, what each control is
// called, the order a screen reader reads, the Tab stops, and the sample
// list stepped through by keys. What a screen reader sees is read from the
// accessibility objects GTK gives it (the same objects the accessibility
// bus carries), and each layout's tree is written beside the screenshots.
#include "tests/gtk/screen_fixture.h"

extern "C" const char *__lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
           "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libX11\n"
           "leak:libatk\nleak:libgdk_pixbuf\nleak:libdbus\nleak:libatspi\nleak:libepoxy\n";
}

namespace zibname::test {
namespace {

// ----- What a screen reader sees -----

std::string AccessibleName(GtkWidget *widget) {
    const char *name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name != nullptr ? name : "";
}

std::vector<AtkObject *> Related(GtkWidget *widget, AtkRelationType type) {
    std::vector<AtkObject *> out;
    AtkRelationSet *set = atk_object_ref_relation_set(gtk_widget_get_accessible(widget));
    if (AtkRelation *relation = atk_relation_set_get_relation_by_type(set, type)) {
        GPtrArray *targets = atk_relation_get_target(relation);
        for (guint i = 0; i < targets->len; ++i)
            out.push_back(static_cast<AtkObject *>(g_ptr_array_index(targets, i)));
    }
    g_object_unref(set);
    return out;
}

GtkWidget *WidgetOf(AtkObject *object) {
    return GTK_IS_ACCESSIBLE(object) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(object)) : nullptr;
}

bool Showing(AtkObject *object) {
    AtkStateSet *states = atk_object_ref_state_set(object);
    bool showing = atk_state_set_contains_state(states, ATK_STATE_SHOWING);
    g_object_unref(states);
    return showing;
}

// The dialog's controls as a screen reader walks them: the children of the
// dialog's place, in order, that are on the screen.
std::vector<AtkObject *> ReadingOrder() {
    std::vector<AtkObject *> out;
    GtkWidget *fixed = gtk_bin_get_child(GTK_BIN(ToplevelNamed("zibname-dialog")));
    AtkObject *place = gtk_widget_get_accessible(fixed);
    for (int i = 0; i < atk_object_get_n_accessible_children(place); ++i) {
        AtkObject *child = atk_object_ref_accessible_child(place, i);
        if (Showing(child)) out.push_back(child);
        g_object_unref(child); // the widget keeps it
    }
    return out;
}

std::string Describe(AtkObject *object) {
    const char *name = atk_object_get_name(object);
    return std::string(atk_role_get_name(atk_object_get_role(object))) + " \"" +
           (name != nullptr ? name : "") + "\"";
}

// The tree below object, one line per object on the screen, indented.
void DumpTree(AtkObject *object, int depth, std::string &out) {
    if (!Showing(object)) return;
    out += std::string(2 * depth, ' ') + Describe(object);
    for (AtkObject *label :
         Related(WidgetOf(object) != nullptr ? WidgetOf(object) : nullptr, ATK_RELATION_LABELLED_BY))
        out += " labelled by \"" + std::string(atk_object_get_name(label)) + "\"";
    if (const char *description = atk_object_get_description(object); description != nullptr && *description)
        out += " description \"" + std::string(description) + "\"";
    out += "\n";
    for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
        AtkObject *child = atk_object_ref_accessible_child(object, i);
        DumpTree(child, depth + 1, out);
        g_object_unref(child);
    }
}

void WriteTree(const std::string &name) {
    std::string tree;
    DumpTree(gtk_widget_get_accessible(ToplevelNamed("zibname-dialog")), 0, tree);
    std::filesystem::create_directories(ZIBNAME_SCREENSHOT_DIR);
    std::ofstream(std::string(ZIBNAME_SCREENSHOT_DIR) + "/" + name + ".tree.txt") << tree;
}

// The letter Alt goes with for a label (a button's own or a caption); 0 for
// none.
guint MnemonicOf(GtkWidget *widget) {
    GtkWidget *label = GTK_IS_LABEL(widget) ? widget : gtk_bin_get_child(GTK_BIN(widget));
    if (label == nullptr || !GTK_IS_LABEL(label)) return 0;
    guint key = gtk_label_get_mnemonic_keyval(GTK_LABEL(label));
    return key == GDK_KEY_VoidSymbol ? 0 : gdk_keyval_to_lower(key);
}

GtkWidget *Focused() { return gtk_window_get_focus(GTK_WINDOW(ToplevelNamed("zibname-dialog"))); }

// The caption whose text starts with prefix (its mnemonic mark left out).
GtkWidget *Caption(const std::string &prefix) {
    return Descendant(ToplevelNamed("zibname-dialog"), [&](GtkWidget *w) {
        return GTK_IS_LABEL(w) && g_str_has_prefix(gtk_label_get_text(GTK_LABEL(w)), prefix.c_str());
    });
}

GtkWidget *SchemaField(int32_t layout) { return Control(layout == 2 || layout == 3 ? "111" : "110-entry"); }

GtkWidget *TreeOf(const std::string &id) {
    return Descendant(Control(id), [](GtkWidget *w) { return GTK_IS_TREE_VIEW(w); });
}

struct Language {
    const char *code;
    bool german;
};
constexpr Language kLanguages[] = {{"C", false}, {"de", true}};

class ScreenAccessTest : public ScreenDialogTest {
protected:
    void UseLanguage(const Language &language) {
        LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
        LocSetLanguage(language.code);
    }
};

// Shortcuts belong to buttons, check boxes and the captions of controls that
// take input, one letter each per dialog; a caption's letter moves the focus
// to its control. The description and the sample names, whose texts change
// with the schema, carry none, so no letter of theirs can press OK.
TEST_F(ScreenAccessTest, ShortcutsSitOnlyOnControlsAndTheirCaptions) {
    for (const Language &language : kLanguages) {
        for (int32_t layout = 0; layout < 4; ++layout) {
            SCOPED_TRACE(std::string(language.code) + " layout " + std::to_string(layout));
            UseLanguage(language);
            list.Set(NameSchema, "Produces_illegal_path_ungueltig?####");
            Script s;
            WaitShown(s);
            s.Then("every underlined letter", [] {
                std::vector<GtkWidget *> all;
                Collect(ToplevelNamed("zibname-dialog"), all);
                std::vector<guint> keys;
                for (GtkWidget *w : all) {
                    if (!GTK_IS_LABEL(w) || !gtk_widget_is_visible(w) || MnemonicOf(w) == 0) continue;
                    SCOPED_TRACE(gtk_label_get_text(GTK_LABEL(w)));
                    GtkWidget *parent = gtk_widget_get_parent(w);
                    GtkWidget *target = gtk_label_get_mnemonic_widget(GTK_LABEL(w));
                    const bool ownText = GTK_IS_BUTTON(parent) && target == parent;
                    const bool caption = target != nullptr && !GTK_IS_BUTTON(target) &&
                                         (GTK_IS_ENTRY(target) || GTK_IS_TREE_VIEW(target));
                    EXPECT_TRUE(ownText || caption) << "a shortcut on a text that is no control's";
                    EXPECT_EQ(std::count(keys.begin(), keys.end(), MnemonicOf(w)), 0) << "taken twice";
                    keys.push_back(MnemonicOf(w));
                }
                for (const char *field : {"132", "117", "119", "128"}) {
                    if (GtkWidget *w = Control(field)) {
                        EXPECT_EQ(MnemonicOf(w), 0u) << field;
                    }
                }
                for (int id : {1, 2, 115}) {
                    EXPECT_NE(MnemonicOf(Control(std::to_string(id))), 0u) << id;
                    EXPECT_EQ(ItemText(id).find('_'), std::string::npos) << "the model's text stays";
                }
            });
            s.Then("Alt and the caption's letter", [] {
                gchar *name = gdk_keyval_name(MnemonicOf(Caption("Schema")));
                ASSERT_NE(name, nullptr);
                Xdo({"key", std::string("alt+") + name});
            });
            s.Wait("the schema field has the focus", [layout] { return Focused() == SchemaField(layout); });
            if (layout == 1) {
                s.Then("Alt and the sample list's letter", [language] {
                    GtkWidget *caption = Caption(language.german ? "Beispiel" : "Sample");
                    ASSERT_NE(caption, nullptr);
                    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(caption)), TreeOf("140"));
                    Xdo({"key", std::string("alt+") + gdk_keyval_name(MnemonicOf(caption))});
                });
                s.Wait("the sample list has the focus", [] { return Focused() == TreeOf("140"); });
            }
            Escape(s);
            EXPECT_EQ(Open(layout, s), ZIBNAME_ECANCELLED);
        }
    }
}

// Alt with a button's letter presses it: here the long-name box.
TEST_F(ScreenAccessTest, AltWithTheLetterPressesTheControl) {
    list.SetLong(NameLongNames, 0);
    list.Set(NameSchema, "$####.TIF");
    Script s;
    WaitShown(s);
    s.Then("Alt and the box's letter", [] {
        gchar *name = gdk_keyval_name(MnemonicOf(Control("113")));
        Xdo({"key", std::string("alt+") + (name != nullptr ? name : "")});
    });
    s.Wait("ticked", [] { return Send(113, ZIBNAME_BM_GETCHECK) == ZIBNAME_BST_CHECKED; });
    Click(s, 1);
    EXPECT_EQ(Open(3, s), 0);
    int32_t longNames = 0;
    EXPECT_EQ(ZibNameGetLongTag(list, NameLongNames, &longNames), 0);
    EXPECT_EQ(longNames, 1);
}

struct CellName {
    const char *id;
    const char *english;
    const char *german;
};

// Each control has its own name: a button its text, a field the caption of
// its own field, the description its text (labelled by its caption), each
// sample cell its row and column heads; and Tab stops only on controls that
// say what they are.
TEST_F(ScreenAccessTest, EachControlIsNamedAsItReads) {
    const std::vector<CellName> grid = {{"117", "Batch 0, Front, Sheet 1", "Stapel 0, Vorne, Blatt 1"},
                                        {"120", "Batch 0, Back, Sheet 1", "Stapel 0, Hinten, Blatt 1"},
                                        {"128", "Batch 17, Front, Sheet 187", "Stapel 17, Vorne, Blatt 187"},
                                        {"131", "Batch 17, Back, Sheet 187", "Stapel 17, Hinten, Blatt 187"}};
    const std::vector<CellName> folders = {{"117", "Folder #0, Sheet 1", "Ordner #0, Blatt 1"},
                                           {"119", "Folder #0, Sheet 187", "Ordner #0, Blatt 187"},
                                           {"126", "Folder #17, Sheet 1", "Ordner #17, Blatt 1"}};
    for (const Language &language : kLanguages) {
        for (int32_t layout = 0; layout < 4; ++layout) {
            SCOPED_TRACE(std::string(language.code) + " layout " + std::to_string(layout));
            UseLanguage(language);
            list.Set(NameSchema, "a?b");
            Script s;
            WaitShown(s);
            const std::vector<CellName> &cells = layout == 0   ? grid
                                                 : layout == 1 ? std::vector<CellName>{}
                                                               : folders;
            s.Then("the names", [&, layout, language] {
                const bool de = language.german;
                EXPECT_EQ(AccessibleName(Control("1")), "OK");
                EXPECT_EQ(AccessibleName(Control("2")), de ? "Abbrechen" : "Cancel");
                EXPECT_EQ(AccessibleName(SchemaField(layout)), "Schema");
                GtkWidget *description = Control("132");
                EXPECT_EQ(AccessibleName(description), gtk_label_get_text(GTK_LABEL(description)));
                std::vector<AtkObject *> by = Related(description, ATK_RELATION_LABELLED_BY);
                ASSERT_EQ(by.size(), 1u);
                EXPECT_STREQ(atk_object_get_name(by[0]), de ? "Beschreibung:" : "Description:");
                for (const CellName &cell : cells) {
                    GtkWidget *w = Control(cell.id);
                    EXPECT_EQ(AccessibleName(w), de ? cell.german : cell.english) << cell.id;
                    // The sample itself is told too, as the cell's description.
                    const char *told = atk_object_get_description(gtk_widget_get_accessible(w));
                    EXPECT_STREQ(told, gtk_label_get_text(GTK_LABEL(w))) << cell.id;
                    EXPECT_STREQ(told, ItemText(std::stoi(cell.id)).c_str()) << cell.id;
                }
                if (layout >= 2) {
                    GtkWidget *folder = Caption(de ? "Ordner" : "Folder");
                    EXPECT_EQ(AccessibleName(folder), de ? "Ordner" : "Folder");
                    EXPECT_TRUE(Related(folder, ATK_RELATION_LABELLED_BY).empty());
                    EXPECT_EQ(AccessibleName(Control("110")), "Schema");
                }
                if (layout == 1) {
                    EXPECT_EQ(AccessibleName(TreeOf("140")),
                              de ? "Beispiel-Dateinamen" : "Sample File Names");
                    EXPECT_EQ(AccessibleName(Control("141-back")), de ? "Nach oben scrollen" : "Scroll up");
                    EXPECT_EQ(AccessibleName(Control("141-forward")),
                              de ? "Nach unten scrollen" : "Scroll down");
                }
            });
            // Tab round the dialog: every stop names itself, none is a
            // drop-down arrow, and the round comes back where it began.
            auto stops = std::make_shared<std::vector<GtkWidget *>>();
            s.Then("start at the schema field", [layout] { gtk_widget_grab_focus(SchemaField(layout)); });
            s.Wait("there", [layout] { return Focused() == SchemaField(layout); });
            for (int i = 0; i < 14; ++i) {
                auto before = std::make_shared<GtkWidget *>();
                s.Then("Tab", [before] {
                    *before = Focused();
                    Xdo({"key", "Tab"});
                });
                s.Wait("the focus moved", [before, stops] {
                    GtkWidget *now = Focused();
                    if (now == nullptr || now == *before) return false;
                    stops->push_back(now);
                    return true;
                });
            }
            s.Then("look at the stops", [stops, layout] {
                bool round = false;
                for (GtkWidget *stop : *stops) {
                    SCOPED_TRACE(Describe(gtk_widget_get_accessible(stop)));
                    EXPECT_NE(AccessibleName(stop), "");
                    EXPECT_FALSE(gtk_widget_get_ancestor(stop, GTK_TYPE_COMBO_BOX) != nullptr &&
                                 !GTK_IS_ENTRY(stop))
                        << "a drop-down arrow";
                    round = round || stop == SchemaField(layout);
                }
                EXPECT_TRUE(round) << "Tab comes back to the schema field";
            });
            Escape(s);
            EXPECT_EQ(Open(layout, s), ZIBNAME_ECANCELLED);
        }
    }
}

// The order a screen reader reads: top to bottom, left to right, each
// caption right before its control. Each layout's tree is kept for a person
// to read.
TEST_F(ScreenAccessTest, ReadingOrderIsTopToBottomWithEachCaptionFirst) {
    for (const Language &language : kLanguages) {
        for (int32_t layout = 0; layout < 4; ++layout) {
            const std::string name =
                "layout" + std::to_string(layout) + "-" + (language.german ? "de" : "en");
            SCOPED_TRACE(name);
            UseLanguage(language);
            Script s;
            WaitShown(s);
            Choose(s, 1);
            auto frames = std::make_shared<int>(0);
            s.Wait("laid out", [frames] { return ++*frames > 8; });
            s.Then("read", [name] {
                WriteTree(name);
                std::vector<AtkObject *> order = ReadingOrder();
                const int band = gtk_widget_get_allocated_height(Control("1")) / 2;
                AtkObject *previous = nullptr;
                for (size_t i = 0; i < order.size(); ++i) {
                    GtkWidget *w = WidgetOf(order[i]);
                    SCOPED_TRACE(Describe(order[i]));
                    std::vector<AtkObject *> labelled = Related(w, ATK_RELATION_LABEL_FOR);
                    if (!labelled.empty()) {
                        ASSERT_LT(i + 1, order.size());
                        GtkWidget *next = WidgetOf(order[i + 1]);
                        GtkWidget *target = WidgetOf(labelled[0]);
                        EXPECT_TRUE(next == target || gtk_widget_is_ancestor(target, next))
                            << "the caption comes right before its control, not before "
                            << Describe(order[i + 1]);
                        continue; // a caption is read where its control is
                    }
                    if (atk_object_get_role(order[i]) == ATK_ROLE_FILLER) continue;
                    if (previous != nullptr) {
                        GtkAllocation a, b;
                        gtk_widget_get_allocation(WidgetOf(previous), &a);
                        gtk_widget_get_allocation(w, &b);
                        EXPECT_GE(b.y, a.y - band) << "read after " << Describe(previous);
                        if (std::abs(b.y - a.y) <= band / 2) {
                            EXPECT_GT(b.x, a.x) << "read after " << Describe(previous);
                        }
                    }
                    previous = order[i];
                }
            });
            Escape(s);
            EXPECT_EQ(Open(layout, s), ZIBNAME_ECANCELLED);
        }
    }
}

// The sheet of the sample list's highlighted row, as GTK shows it, and as
// the model has it; -1 without a highlight.
int32_t SheetOf(const std::string &row) {
    size_t digit = row.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : std::atoi(row.c_str() + digit);
}

int32_t HighlightedSheet() {
    GtkTreeView *tree = GTK_TREE_VIEW(TreeOf("140"));
    GtkTreeModel *model = nullptr;
    GList *rows = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(tree), &model);
    int32_t sheet = -1;
    if (rows != nullptr && rows->next == nullptr) {
        GtkTreeIter iter;
        gtk_tree_model_get_iter(model, &iter, static_cast<GtkTreePath *>(rows->data));
        gchar *text = nullptr;
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        sheet = SheetOf(text != nullptr ? text : "");
        g_free(text);
    }
    g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    char row[1024] = "";
    const intptr_t chosen = Send(140, ZIBNAME_LB_GETCURSEL);
    if (chosen < 0 ||
        Send(140, ZIBNAME_LB_GETTEXT, static_cast<uintptr_t>(chosen), reinterpret_cast<intptr_t>(row)) < 0)
        return -1;
    return SheetOf(row) == sheet ? sheet : -1;
}

// Layout 1 by keyboard: Down, Up, Page Down, Page Up, Home and End move one
// highlight through all sheets, scrolling the list as they reach its edge.
TEST_F(ScreenAccessTest, TheSampleListStepsThroughEverySheet) {
    // Each row names its sheet: p is the sheet number.
    list.Set(NameSchema, "S%ld.TIF,p");
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        UseLanguage(language);
        Script s;
        auto rows = std::make_shared<int32_t>(0);
        WaitShown(s);
        s.Wait("samples shown",
               [rows] { return (*rows = static_cast<int32_t>(Send(140, ZIBNAME_LB_GETCOUNT))) > 2; });
        s.Do("click the first row", [] { return ClickWidget(TreeOf("140"), 0.5, 0.05); });
        s.Wait("sheet 1 is highlighted", [] { return HighlightedSheet() == 1; });
        auto press = [&s](const std::string &key, std::function<int32_t(int32_t)> expected) {
            auto want = std::make_shared<int32_t>(0);
            s.Then("press " + key, [key, want, expected] {
                *want = expected(HighlightedSheet());
                Xdo({"key", key});
            });
            s.Wait(key + " moves the highlight", [want] { return HighlightedSheet() == *want; });
        };
        // Down past the last visible row and on.
        for (int i = 0; i < 10; ++i)
            press("Down", [](int32_t at) { return at + 1; });
        press("Up", [](int32_t at) { return at - 1; });
        press("Page_Down", [rows](int32_t at) { return at + *rows; });
        press("Page_Down", [rows](int32_t at) { return at + *rows; });
        press("Page_Up", [rows](int32_t at) { return at - *rows; });
        press("End", [](int32_t) { return 1000; });
        press("Down", [](int32_t) { return 1001; });
        press("Home", [](int32_t) { return 1; });
        press("Up", [](int32_t) { return 1; });
        press("Page_Up", [](int32_t) { return 1; });
        Escape(s);
        EXPECT_EQ(Open(1, s), ZIBNAME_ECANCELLED);
    }
}

} // namespace
} // namespace zibname::test
