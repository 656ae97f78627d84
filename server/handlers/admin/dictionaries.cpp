// Combo-box choices. One request fills every drop-down of the client: dictionary keys from the
// record forms, and field expressions from the attribute filter, which is served elsewhere.
#include "server/handlers/admin/dictionaries.h"

#if __has_include("server/handlers/views/filterchoices.h")
#include "server/handlers/views/filterchoices.h"
#define VIRUD_HAVE_FILTER_CHOICES 1
#endif

#include "server/session.h"

namespace virud {

bool lookupDictionaryPairs(Ctx& c) {
    const std::string key = c.req.text1Str();
    if (key.empty()) return false;
    // The key is what forms ask for and never changes; the display name is what an
    // administrator created, so indexes added later are reachable too.
    auto idx = c.db().scalarInt("SELECT Dic_Id FROM dict_index WHERE Dic_Key=? OR Dic_Name=? "
                                "OR Dic_Id IN (SELECT Dic_Id FROM dict_aliases WHERE Alias=?) "
                                "ORDER BY CASE WHEN Dic_Key=? THEN 0 ELSE 1 END LIMIT 1",
                                key, key, key, key);
    if (!idx) return false;
    auto st = c.db().prepare("SELECT Dit_Id, Dit_Name FROM dict_items WHERE Dic_Id=? ORDER BY Dit_Order, Dit_Id");
    st->args(*idx);
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1)})) return true;
    w.finish();
    return true;
}

namespace {

void comboChoices(Ctx& c) {
#ifdef VIRUD_HAVE_FILTER_CHOICES
    if (lookupFilterChoices(c)) return;
#endif
    if (lookupDictionaryPairs(c)) return;
    if (c.req.text1Str().empty() && c.req.selector == 0 && c.req.status == 6) {
        // The default-schedule palette: every shift and shift group, by the number a schedule
        // holds and its name, shifts first.
        auto st = c.db().prepare("SELECT Pal_Id, Pal_Name FROM shift_palette ORDER BY Pal_Kind, Pal_Id");
        ChainWriter w(c);
        while (st->step())
            if (!w.add({st->text(0), st->text(1)})) return;
        w.finish();
        return;
    }
    c.error("没有名为 \"" + c.req.text1Str() + "\" 的选项列表");
}

void registerDictionaries(Dispatch& d) { d.on(0x05, 0x02, comboChoices); }

Registrar reg(registerDictionaries);

} // namespace
} // namespace virud
