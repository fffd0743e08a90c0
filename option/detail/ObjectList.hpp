#pragma once

#include "option/detail/CaptionStorage.hpp"
#include "option/detail/DisplayName.hpp"
#include "option/detail/NameStorage.hpp"
#include "option/Errors.hpp"

#include <boost/format.hpp>

#include <boost/program_options/options_description.hpp>

#include <algorithm>
#include <string>
#include <vector>

/// The list operations that the command and option registries share: they
/// keep plain pointers in registration order and scan them linearly.
namespace quelm::option::detail {

template <class T>
const std::string& longNameOf(const T& object) {
    static const std::string none;
    const NameStorage* names = object.findNameStorage();
    return names != nullptr ? names->longName : none;
}

template <class T>
char letterOf(const T& object) {
    const NameStorage* names = object.findNameStorage();
    return names != nullptr ? names->shortName : 0;
}

template <class T>
bool isNamed(const T& object) {
    const NameStorage* names = object.findNameStorage();
    return names != nullptr && !names->boostName.empty();
}

template <class G>
const std::string& captionOf(const G& group) {
    static const std::string none;
    const CaptionStorage* captions = group.findCaptionStorage();
    return captions != nullptr ? captions->caption : none;
}

template <class T>
T* findByLetter(const std::vector<T*>& list, char letter) {
    for (T* object : list) {
        if (letterOf(*object) == letter) return object;
    }
    return nullptr;
}

template <class T>
T* findByLongName(const std::vector<T*>& list, const std::string& longName) {
    for (T* object : list) {
        if (longNameOf(*object) == longName) return object;
    }
    return nullptr;
}

template <class T>
T* findByNames(const std::vector<T*>& list, const std::string& longName, char letter) {
    for (T* object : list) {
        if (longNameOf(*object) == longName && letterOf(*object) == letter) return object;
    }
    return nullptr;
}

/// A one-character name stands for a letter.
template <class T>
T* findByName(const std::vector<T*>& list, const std::string& name) {
    return name.size() == 1 ? findByLetter(list, name[0]) : findByLongName(list, name);
}

/// Finds the entry stored under a key of the command-line library.
template <class T>
T* findByKey(const std::vector<T*>& list, const std::string& key) {
    if (key.size() == 2 && key[0] == '-') return findByLetter(list, key[1]);
    return findByLongName(list, key);
}

/// Two objects clash on an equal long name or an equal letter; a missing
/// letter and a missing long name never clash.
template <class T>
std::string nameIntersection(const std::vector<T*>& list, const std::string& longName, char letter) {
    for (const T* object : list) {
        if ((!longName.empty() && longNameOf(*object) == longName) || (letter != 0 && letterOf(*object) == letter))
            return displayName(*object);
    }
    return {};
}

template <class G>
std::string captionIntersection(const std::vector<G*>& list, const std::string& caption) {
    for (const G* group : list) {
        if (captionOf(*group) == caption) return displayName(*group);
    }
    return {};
}

template <class G>
G* findByCaption(const std::vector<G*>& list, const std::string& caption) {
    for (G* group : list) {
        if (captionOf(*group) == caption) return group;
    }
    return nullptr;
}

template <class G>
G* findContaining(const std::vector<G*>& list, const std::string& text) {
    for (G* group : list) {
        if (captionOf(*group).find(text) != std::string::npos) return group;
    }
    return nullptr;
}

/// Searches a registry's own list, then each group's list.
template <class Result, class Own, class Groups, class Find>
Result* findInGroups(Own own, const Groups& groups, Find find) {
    if (Result* found = find(own)) return found;
    for (auto* group : groups) {
        if (Result* found = find(group)) return found;
    }
    return nullptr;
}

/// Takes an object off a list; an object that is not listed is left alone.
template <class T>
bool eraseFrom(std::vector<T*>& list, const T& object) {
    auto it = std::find(list.begin(), list.end(), &object);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

/// Adds the visible entries of a list to a description.
template <class T>
void describe(boost::program_options::options_description& description, const std::vector<T*>& list, bool full) {
    for (T* object : list) {
        const NameStorage* names = object->findNameStorage();
        if (object->owner() == nullptr || !isNamed(*object) || names->disabled || (names->hidden && !full)) continue;
        description.add(object->getOptionDescription());
    }
}

/// Whether a group's entries belong in a description of that kind.
template <class G>
bool isVisibleGroup(const G& group, bool full) {
    const CaptionStorage* captions = group.findCaptionStorage();
    return captions != nullptr && !captions->caption.empty() && group.owner() != nullptr && !captions->disabled &&
           (full || !captions->hidden);
}

/// The object a get form returns; ObjectNotFoundError with the message and
/// key when the find form found nothing.
template <class T>
T& foundOrThrow(T* object, const char* message, const std::string& key) {
    if (object == nullptr) throw ObjectNotFoundError((boost::format(message) % key).str());
    return *object;
}

/// Lists an object after its owner's clash test; refuses a clash or a
/// missing name with ObjectNameError.
template <class T>
void addToList(std::vector<T*>& list, T& object, const std::string& clash, bool named) {
    if (!clash.empty())
        throw ObjectNameError(
            (boost::format("Can't add the %1%, because it intersects with the %2%.") % displayName(object) % clash)
                .str());
    if (!named) throw ObjectNameError((boost::format("Can't add the %1%.") % displayName(object)).str());
    list.push_back(&object);
}

/// Adds the visible groups' sections to a registry's description. A
/// registry without entries of its own takes the first section's object
/// itself, so that group must build a fresh one when next asked.
template <class DescriptionPtr, class G>
DescriptionPtr describeGroups(DescriptionPtr result, const std::vector<G*>& groups, unsigned width, bool full) {
    for (G* group : groups) {
        if (!isVisibleGroup(*group, full)) continue;
        DescriptionPtr section = group->getDescription(width, full);
        if (section->options().empty()) continue;
        if (!result->options().empty()) {
            result->add(*section);
        } else {
            result = section;
            group->resetDescription(full);
        }
    }
    return result;
}

/// Takes an object off its owner's list when it leaves. An owner that can no
/// longer pass the change on (a group whose own registry is gone) has still
/// unlisted the object.
template <class Map, class T>
void leaveOwner(Map* owner, const T& object) noexcept {
    try {
        owner->remove(object);
    } catch (...) {}
}

/// What a not-found message names: the letter, or the long name without one.
inline std::string searchKey(const std::string& longName, char letter) {
    return letter != 0 ? std::string(1, letter) : longName;
}

inline std::string searchKey(char letter) { return std::string(1, letter); }

} // namespace quelm::option::detail
