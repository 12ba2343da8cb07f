#pragma once

#include <QByteArrayView>
#include <QString>
#include <gumbo.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A page parsed as a browser parses it, and the ways through its tree.
namespace dexil::html {

class ParseArena;

// A parsed tree, in an arena of its own that is freed with it.
struct GumboTree {
    explicit GumboTree(QByteArrayView utf8);
    ~GumboTree();
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    std::unique_ptr<ParseArena> arena;
    GumboOutput* output = nullptr;
};

inline const GumboVector* childrenOf(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    return nullptr;
}

inline GumboTag tagOf(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE
               ? node->v.element.tag
               : GUMBO_TAG_UNKNOWN;
}

// The text of a text node (plain, white space or CDATA), as UTF-16; none
// for any other node.
inline std::optional<QString> textOf(const GumboNode* node)
{
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        return QString::fromUtf8(node->v.text.text);
    default:
        return std::nullopt;
    }
}

inline bool isElement(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

inline QString attribute(const GumboNode* node, const char* name)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return {};
    const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

// Walks the tree under `root` in document order without recursion: pages
// nest deeply. `enter(node)` says whether to go into the node's children;
// `leave(node)` follows its children.
template <typename Enter, typename Leave>
void walk(const GumboNode* root, Enter&& enter, Leave&& leave)
{
    std::vector<std::pair<const GumboNode*, unsigned>> stack;
    if (!enter(root))
        return;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const GumboVector* children = childrenOf(node);
        if (!children || next >= children->length) {
            const GumboNode* done = node;
            stack.pop_back();
            leave(done);
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children->data[next++]);
        if (enter(child)) {
            stack.emplace_back(child, 0);
        }
    }
}

} // namespace dexil::html
