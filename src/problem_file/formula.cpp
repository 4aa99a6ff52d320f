#include "problem_file/formula.hpp"

#include <muParser.h>
#include <muParserBytecode.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "problem_file/function_table.hpp"
#include "problem_file/lexer.hpp"

namespace qiro::problem_file {

namespace {

bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// The end of the parenthesised group that opens at text[i].
std::size_t group_end(std::string_view text, std::size_t i) {
  int depth = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] == '(') ++depth;
    if (text[k] == ')' && --depth == 0) return k + 1;
  }
  throw std::invalid_argument("unbalanced parentheses");
}

// The end of the operand that starts at text[i]: signs before it, then a group, or a number
// (with its exponent's sign) or a name, with the arguments of a call.
std::size_t operand_end(std::string_view text, std::size_t i) {
  while (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i < text.size() && text[i] == '(') return group_end(text, i);
  const std::size_t start = i;
  while (i < text.size() && is_word_char(text[i])) {
    const bool exponent = (text[i] == 'e' || text[i] == 'E') && i > start &&
                          (std::isdigit(static_cast<unsigned char>(text[start])) != 0 ||
                           text[start] == '.');
    ++i;
    if (exponent && i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  }
  if (i == start) throw std::invalid_argument("an operand is missing");
  if (i < text.size() && text[i] == '(') return group_end(text, i);
  return i;
}

// The evaluator's operators of one precedence, left-associative: a prefix of a chain of them
// is evaluated first whatever follows it.
int operator_class(char op) {
  if (op == '+' || op == '-') return 1;
  if (op == '*' || op == '/') return 2;
  return 0;
}

// The parts of a formula too long for the evaluator: each part a formula of at most
// kMaxPartLength characters, which may read the values of the parts before it (part_0,
// part_1, ...); the last part is the formula. A part stands for a parenthesised group, an
// argument or a prefix of a chain of additions or multiplications of the formula, so that every
// operation is made on the same operands, in the same order, as in the formula written whole.
class FormulaParts {
 public:
  static constexpr std::size_t kMaxPartLength = 10000;

  explicit FormulaParts(const std::string& text) { parts_.push_back(shortened(text)); }
  const std::vector<std::string>& parts() const { return parts_; }

 private:
  // TEXT in at most kMaxPartLength characters, the parts it needs added.
  std::string shortened(std::string_view text) {
    if (text.size() <= kMaxPartLength) return std::string(text);
    const std::size_t end = operand_end(text, 0);
    if (end == text.size()) return shortened_operand(text);
    return shortened_chain(text);
  }

  // A group: its content shortened; a call: its arguments.
  std::string shortened_operand(std::string_view text) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) throw std::invalid_argument("a name of that length");
    std::string shown(text.substr(0, open + 1));
    const std::string_view inner = text.substr(open + 1, text.size() - open - 2);
    std::size_t start = 0;
    for (std::size_t k = 0; k <= inner.size(); ++k) {
      if (k < inner.size() && inner[k] == '(') {
        k = group_end(inner, k) - 1;
        continue;
      }
      if (k < inner.size() && inner[k] != ',') continue;
      if (start > 0) shown += ',';
      shown += shortened(inner.substr(start, k - start));
      start = k + 1;
    }
    shown += ')';
    return fitting(shown);
  }

  // A chain of operands and operators: each operand shortened, and where the chain is still
  // too long a prefix made a part of its own as often as needed.
  std::string shortened_chain(std::string_view text) {
    std::size_t end = operand_end(text, 0);
    std::string chain = fitting(shortened(text.substr(0, end)));
    int chain_class = -1;
    while (end < text.size()) {
      const char op = text[end];
      const std::size_t next = operand_end(text, end + 1);
      const std::string operand = fitting(shortened(text.substr(end + 1, next - end - 1)));
      if (chain_class == -1) chain_class = operator_class(op);
      if (operator_class(op) != chain_class) chain_class = 0;
      if (chain.size() + 1 + operand.size() > kMaxPartLength) {
        if (chain_class == 0) throw std::invalid_argument("a chain of mixed operators too long");
        chain = part(chain);
      }
      chain += op;
      chain += operand;
      end = next;
    }
    return chain;
  }

  // TEXT where it fits in one part, otherwise the name of a new part that holds it.
  std::string fitting(const std::string& text) {
    return text.size() <= kMaxPartLength / 2 ? text : part(text);
  }

  std::string part(const std::string& text) {
    parts_.push_back(text);
    return "part_" + std::to_string(parts_.size() - 1);
  }

  std::vector<std::string> parts_;
};

}  // namespace

struct Formula::Evaluator {
  // The parts, evaluated in order; the last the formula. Reserved to their number before the
  // first is made: a parser is never moved, since a copy of one reads its text again.
  std::vector<mu::Parser> parsers;
  std::unique_ptr<double[]> values;    // the value of each part
  double x = 0.0;
  std::vector<double> variables;
};

namespace {

std::invalid_argument evaluator_error(const std::string& text, const mu::Parser::exception_type& error) {
  return std::invalid_argument("formula " + quoted_excerpt(text) + ": " + error.GetMsg());
}

// The evaluator with the functions of the language, of which the parser of every part is a
// copy: a copy takes the tables of functions and operators as they are, where a new parser
// registers each of its built-in functions and operators again, at about the cost of reading
// a short formula.
const mu::Parser& language_parser() {
  static const mu::Parser parser = [] {
    mu::Parser made;
    for (const LanguageFunction& function : language_functions()) {
      if (function.evaluate != nullptr) {
        made.DefineFun(std::string(function.evaluator_name), function.evaluate, false);
      }
    }
    return made;
  }();
  return parser;
}

// What the compiled code of a part reads: x, and anything but the values of the parts.
struct PartReads {
  bool x = false;
  bool other_than_parts = false;
};

// The reads of the code compiled by PARSER, in which x stands at X and the values of the parts
// at PARTS[0], ..., PARTS[COUNT - 1].
PartReads reads_of(const mu::Parser& parser, const double* x, const double* parts,
                   std::size_t count) {
  const std::less<const double*> before;
  PartReads found;
  for (const mu::SToken* token = parser.GetByteCode().GetBase(); token->Cmd != mu::cmEND;
       ++token) {
    const bool reads_a_value = token->Cmd == mu::cmVAR || token->Cmd == mu::cmVARPOW2 ||
                               token->Cmd == mu::cmVARPOW3 || token->Cmd == mu::cmVARPOW4 ||
                               token->Cmd == mu::cmVARMUL;
    if (!reads_a_value) continue;
    const double* value = token->Val.ptr;
    found.x = found.x || value == x;
    found.other_than_parts =
        found.other_than_parts || before(value, parts) || !before(value, parts + count);
  }
  return found;
}

}  // namespace

Formula::Formula(const std::string& text, const std::vector<NamedValue>& values)
    : Formula(text, values, {}) {}

Formula::Formula(const std::string& text, const std::vector<NamedValue>& values,
                 const std::vector<std::string>& variables)
    : evaluator_(std::make_shared<Evaluator>()), text_(text) {
  std::vector<std::string> parts;
  try {
    FormulaParts split(text);
    parts = split.parts();
  } catch (const std::invalid_argument& error) {
    throw std::invalid_argument("formula " + quoted_excerpt(text) + ": " + error.what());
  }
  Evaluator& evaluator = *evaluator_;
  evaluator.values = std::make_unique<double[]>(parts.size());
  evaluator.parsers.reserve(parts.size());
  evaluator.variables.assign(variables.size(), 0.0);
  try {
    for (std::size_t k = 0; k < parts.size(); ++k) {
      mu::Parser& parser = evaluator.parsers.emplace_back(language_parser());
      parser.EnableOptimizer(false);  // a copy takes the tables, not this setting
      parser.DefineVar("x", &evaluator.x);
      for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
        parser.DefineVar("part_" + std::to_string(p), &evaluator.values[p]);
      }
      for (std::size_t v = 0; v < variables.size(); ++v) {
        parser.DefineVar(variables[v], &evaluator.variables[v]);
      }
      for (const NamedValue& value : values) parser.DefineConst(value.first, value.second);
      parser.SetExpr(parts[k]);
      // The evaluator reads its text at the first evaluation, once: what the formula reads is
      // taken from the code compiled (the evaluator's own list of the names a text reads would
      // read the text again, and leave it to be read a third time at the next evaluation).
      parser.Eval();
      const PartReads found =
          reads_of(parser, &evaluator.x, evaluator.values.get(), parts.size() - 1);
      depends_on_x_ = depends_on_x_ || found.x;
      varies_ = varies_ || found.other_than_parts;
    }
  } catch (const mu::Parser::exception_type& error) {
    throw evaluator_error(text, error);
  }
}

Formula::~Formula() = default;
Formula::Formula(const Formula&) = default;
Formula& Formula::operator=(const Formula&) = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

double Formula::at(double x) const {
  Evaluator& evaluator = *evaluator_;
  evaluator.x = x;
  try {
    const std::size_t last = evaluator.parsers.size() - 1;
    for (std::size_t k = 0; k < last; ++k) evaluator.values[k] = evaluator.parsers[k].Eval();
    return evaluator.parsers[last].Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw evaluator_error(text_, error);
  }
}

double Formula::at(double x, std::span<const double> variables) const {
  std::copy_n(variables.begin(), evaluator_->variables.size(), evaluator_->variables.begin());
  return at(x);
}

}  // namespace qiro::problem_file
