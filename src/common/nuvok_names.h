#pragma once
// The names NuvokCMS gets for what DedeCMS names itself: the label that
// stands for a custom tag or an ad code. The converter writes {label:NAME}
// and the run writes the label under the same name; both ask here, so the
// two cannot disagree.

#include <string>
#include <string_view>

namespace dede {

// DedeCMS's two tables of named HTML blocks: {dede:mytag name='…'/} and
// {dede:myad name='…'/}. Each is a name space of its own.
enum class NamedBlock { mytag, myad };

// The NuvokCMS label of a DedeCMS block's name: "mytag_" or "myad_" and the
// name in lower case (DedeCMS finds its rows regardless of case). A name
// with a character a label name cannot hold (anything but letters, digits,
// "_", "-", ".") becomes "mytag-" or "myad-" and a short hash of the name,
// which no plain name can give.
std::string label_name(NamedBlock block, std::string_view dede_name);

}  // namespace dede
