#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

// Reads a popup menu's items, and runs their actions, without showing it.
namespace menuprobe
{
    struct Entry
    {
        juce::String text;
        bool ticked = false;
        bool enabled = true;
        bool separator = false;
        std::vector<Entry> submenu;
    };

    inline std::vector<Entry> entries (const juce::PopupMenu& menu)
    {
        std::vector<Entry> list;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            list.push_back ({ item.text, item.isTicked, item.isEnabled, item.isSeparator,
                              item.subMenu != nullptr ? entries (*item.subMenu) : std::vector<Entry>() });
        }

        return list;
    }

    // Runs the action of the item with that text (in a submenu when a path is given).
    inline void choose (const juce::PopupMenu& menu, const juce::StringArray& path)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text != path[0])
                continue;

            if (path.size() > 1)
            {
                ASSERT_NE (item.subMenu, nullptr) << path[0];
                choose (*item.subMenu, juce::StringArray (path.begin() + 1, path.size() - 1));
                return;
            }

            ASSERT_TRUE (item.action != nullptr) << path[0];
            item.action();
            return;
        }

        FAIL() << "no item " << path[0];
    }
}
