// TIni: a program's settings in an INI file, or in the system profile file.
#pragma once

#include "base/object.h"
#include "base/value.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TIni : public TObject {
public:
    std::string ClassName() const override { return "TINI"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TINI" || TObject::IsKindOf(cName);
    }

    // A name without any "." gets ".ini" appended; "" means the system profile file.
    static std::shared_ptr<TIni> New(const std::string& cIniFile = "");

    std::string cIniFile;
    bool lAutoSet = true; // Get writes the default into the file when the entry is missing

    // The entry's value, of the type of uDefault (of uVar when uDefault is absent): a number
    // (the text's leading whole number), a date (MM/DD/YYYY), a logical (true exactly for
    // ".T." in any case) or a text. A missing entry gives the default, which is then written
    // into the file when lAutoSet is on. An entry that exists is never rewritten, whatever its
    // value.
    Value Get(const std::string& cSection, const std::string& cEntry, const Value& uDefault,
              const Value& uVar = {});
    // Writes the value as text (CVALTOCHAR); true on success.
    bool Set(const std::string& cSection, const std::string& cEntry, const Value& uValue);
    // The section names in file order.
    std::vector<std::string> Sections();
    bool DelSection(const std::string& cSection);
    bool DelEntry(const std::string& cSection, const std::string& cEntry);
};

} // namespace korvel
