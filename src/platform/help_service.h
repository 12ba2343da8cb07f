#pragma once

namespace dexil {

// The program's help: its contents, and a search by keyword.
class HelpService {
public:
    virtual ~HelpService() = default;

    // Shows the help file from its beginning, the contents.
    virtual void showContents() = 0;

    // Shows the help file with its keyword list, ready for typing a keyword.
    virtual void showSearch() = 0;
};

} // namespace dexil
