#pragma once

#include <string>

namespace quelm::option::detail {

/// The two fallback values of an option.
enum class ValueKind : unsigned {
    Default = 0,  ///< used when the option is absent
    Implicit = 1, ///< used when the option is given without a token
};

/// The settings and pass state of an option that do not depend on its type.
struct NontypedStorage {
    /// What is known of one fallback value; the value itself is typed.
    struct KindState {
        bool hasValue = false;
        bool hasProvider = false;
        bool sameAsValue = false; ///< cached: the current value equals this one
        bool sameAsValueKnown = false;
        std::string text; ///< shown in the help
    };

    std::string valueName;
    bool composing = false;
    bool multitoken = false;
    bool zeroTokens = false;
    bool required = false;
    bool hasParser = false;
    bool hasNotifier = false;
    bool hasValidator = false;
    bool hasResetter = false;
    bool given = false;    ///< occurred on the command line in this pass
    bool assigned = false; ///< holds a value in this pass
    KindState kinds[2];

    KindState& kind(ValueKind k) { return kinds[static_cast<unsigned>(k)]; }
    const KindState& kind(ValueKind k) const { return kinds[static_cast<unsigned>(k)]; }

    /// A value parsed, carried over or set no longer matches a fallback.
    void forgetSameAsValue() {
        for (KindState& state : kinds) {
            state.sameAsValue = false;
            state.sameAsValueKnown = false;
        }
    }
};

} // namespace quelm::option::detail
