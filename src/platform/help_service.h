#pragma once

class QString;

namespace dexil {

// The program's help: its contents, a topic, and a search by keyword.
class HelpService {
public:
    virtual ~HelpService() = default;

    // Shows the help file from its beginning, the contents.
    virtual void showContents() = 0;

    // Shows the help file with its keyword list, ready for typing a keyword.
    virtual void showSearch() = 0;

    // Shows the help file at the topic of that id (its beginning when the
    // file has no such topic).
    virtual void showTopic(const QString& topicId) = 0;
};

} // namespace dexil
