#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "option/Command.hpp"
#include "option/NontypedOption.hpp"
#include "option/TypedProperty.hpp"

/// Token parser of the list options: splits each token at blanks, tabs and
/// colons and appends the non-empty pieces to `value`.
void parseStringVector(const quelm::option::NontypedOption& option, std::vector<std::string>& value,
                       const std::vector<std::string>& tokens);

/// The builder of one command's "services" option.
quelm::option::TypedProperty<std::vector<std::string>> makeServicesProperty(quelm::option::Command& owner);

/// Every service the tool knows, in name order.
std::tuple<std::vector<std::string>, std::string> defaultServices(const quelm::option::NontypedOption& option);

/// Lowercases the names and keeps the installed services the tool knows,
/// sorted and without repeats.
void filterServices(const quelm::option::NontypedOption& option, std::vector<std::string>& value);

/// Refuses an empty list.
bool validateServices(const quelm::option::NontypedOption& option, const std::vector<std::string>& value);
