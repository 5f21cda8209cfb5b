"""The Python oracle of the deal against the table that the C++ one is
checked against too."""

import deal


def test_the_deal_is_the_tables():
    pairs = deal.table()
    assert len(pairs) == 63
    assert deal.dealt_pairs(len(pairs)) == pairs


def test_the_first_two_rolls_are_the_tables_first_two():
    pairs = deal.table()
    assert deal.FIRST_ROLL == pairs[:21] and deal.SECOND_ROLL == pairs[21:42]


def test_the_boxes_show_a_repeated_pair_once():
    assert deal.shown(deal.SECOND_ROLL, start=deal.FIRST_ROLL[-1])[:2] == [("4", "1"), ("5", "4")]
