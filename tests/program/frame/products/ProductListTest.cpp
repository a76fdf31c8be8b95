// The product list of the save and open dialogs, against the real
// libdapplex.so with a temporary registry.
#include "frame/products/ProductList.h"
#include "program/frame/ProductRegistryTest.h"

#include "window/Form.h"
#include "window/StandardControls.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// Each test runs against the temporary registry of ProductRegistryTest, whose plant writes one
// product record.
class ProductList : public frame_testing::ProductRegistryTest {};

TEST_F(ProductList, ShowsOnlyValidInstallationsAndSelectsTheLastUsed)
{
    plant({"0", "Brantel", "/games/one", "US", "Game One", "12", true});
    plant({"1", "Brantel", "/games/broken", "US", "Broken", "3", false}); // its program is gone
    // Record 2's padded path and name are trimmed and its version "7x" shows as 7; record 1 is
    // marked false and record 3 is of class Dapplex, so neither is listed.
    plant({"2", "Brantel", " /games/Two ", "US", " Game Two ", "7x", true});
    plant({"3", "Dapplex", "/opt/dapplex", "US", "Dapplex", "1", true});
    window::Form form("frmSave");
    window::ComboBox products(form, "cmboProduct", &form);
    window::ListBox folders(form, "lstProductPaths", &form);
    const QWidget& list = products;

    // Spelled in another case than the record's "/games/Two", yet it still selects entry 1.
    frame::SaveLastProduct("/GAMES/two");
    frame::FillProductList(products, folders);
    ASSERT_EQ(products.entryCount(), 2);
    EXPECT_EQ(products.entry(0), "Game One (12)");
    EXPECT_EQ(products.entry(1), "Game Two (7)");
    ASSERT_EQ(folders.entryCount(), 2);
    EXPECT_EQ(folders.entry(1), "/games/Two");
    EXPECT_EQ(products.listIndex(), 1);
    EXPECT_TRUE(list.isEnabled());
    // A folder comes back with a slash appended; an index below or above the two folders gives an
    // empty path.
    EXPECT_EQ(frame::GetProductPath(0, folders), "/games/one/");
    EXPECT_EQ(frame::GetProductPath(-1, folders), "");
    EXPECT_EQ(frame::GetProductPath(2, folders), "");

    // A last product that matches no record leaves nothing selected.
    frame::SaveLastProduct("/games/elsewhere");
    frame::FillProductList(products, folders);
    EXPECT_EQ(products.entryCount(), 2); // filled anew, not added to
    EXPECT_EQ(products.listIndex(), -1);
}

TEST_F(ProductList, WithOneOrNoInstallationIsDisabled)
{
    window::Form form("frmSave");
    window::ComboBox products(form, "cmboProduct", &form);
    window::ListBox folders(form, "lstProductPaths", &form);
    const QWidget& list = products;

    // With an empty registry there is one placeholder entry, selected but disabled, and no folder
    // behind it, so index 0 has no path.
    frame::FillProductList(products, folders);
    ASSERT_EQ(products.entryCount(), 1);
    EXPECT_EQ(products.entry(0), "No Brantel products found.");
    EXPECT_EQ(products.listIndex(), 0);
    EXPECT_FALSE(list.isEnabled());
    EXPECT_EQ(folders.entryCount(), 0);
    EXPECT_EQ(frame::GetProductPath(0, folders), "");

    // One installation is listed and selected, yet the list stays disabled because there is
    // nothing to choose between.
    plant({"0", "Brantel", "/games/one", "US", "Game One", "12", true});
    frame::FillProductList(products, folders);
    ASSERT_EQ(products.entryCount(), 1);
    EXPECT_EQ(products.entry(0), "Game One (12)");
    EXPECT_EQ(products.listIndex(), 0);
    EXPECT_FALSE(list.isEnabled());
}

} // namespace
