#include "solver/problem_definition.hpp"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "problem/derived_orders.hpp"
#include "problem/probdef.hpp"
#include "report/report_texts.hpp"

namespace qiro {

namespace {

// The first unknown whose order, as the problem derived it, differs from MORD: "PLACE the input
// gives y1 order 3, the equations use y1 up to order 2"; the problem's own text where none does.
std::string orders_disagreement(const OrdersDisagree& error, const SystemShape& shape) {
  const std::vector<std::int32_t>& orders = error.orders();
  for (std::int32_t j = 1; j <= shape.R && static_cast<std::size_t>(j) <= orders.size(); ++j) {
    const std::int32_t derived = orders[static_cast<std::size_t>(j - 1)];
    const std::int32_t given = shape.order(j);
    if (derived == given) continue;
    const std::string y = "y" + std::to_string(j);
    return error.place() + "the input gives " + y + " order " + std::to_string(given) + ", " +
           (derived < 0 ? "the equations do not use " + y
                        : "the equations use " + y + " up to order " + std::to_string(derived));
  }
  return error.what();
}

}  // namespace

void run_problem_definition(const SystemShape& shape, const std::function<void()>& definition) {
  try {
    definition();
  } catch (const TableIndexError& error) {
    throw RunRejected(error.what());
  } catch (const RunTimeError&) {
    throw;  // the program's own ends of a run, which a problem read from a file raises
  } catch (const RunRejected&) {
    throw;
  } catch (const RunStopped&) {
    throw;
  } catch (const OrdersDisagree& error) {
    throw RunRejected(report_texts::printable(orders_disagreement(error, shape)));
  } catch (const ProblemError& error) {
    throw RunRejected(report_texts::printable(error.what()));
  } catch (const std::bad_alloc&) {
    throw RunTimeError(ErrorNumber::kNoTableStorage, Operation::Allocate, "",
                       "no storage for the problem definition");
  } catch (const std::exception& error) {
    throw RunRejected("the problem definition failed: " + report_texts::printable(error.what()));
  } catch (...) {
    throw RunRejected("the problem definition failed: an exception that is no std::exception");
  }
}

}  // namespace qiro
