#include "gui/RulesPanel.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Gui {

namespace {

enum TColumn { colNumber, colRank, colFull, colCorrect, colConfidence, colRule, colCount };

QString ToQ(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TRulesPanel::TRulesPanel(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("pnlRules"));
  setMinimumWidth(160);
  auto* Column = new QVBoxLayout(this);
  Column->setContentsMargins(2, 2, 2, 2);
  Column->setSpacing(2);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("lbRules"));
  Column->addWidget(FCaption);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("lvRules"));
  FList->setColumnCount(colCount);
  ShowColumns(false);
  FList->setRootIsDecorated(false);
  FList->setUniformRowHeights(true);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->header()->setStretchLastSection(true);
  for (int C = colNumber; C < colRule; ++C)
    FList->header()->setSectionResizeMode(C, QHeaderView::ResizeToContents);
  Column->addWidget(FList, 1);
  connect(FList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
    if (FFilling || !OnSelect) return;
    const int Row = Item ? FList->indexOfTopLevelItem(Item) : -1;
    OnSelect(Row < static_cast<int>(FRows.size()) ? Row : -1);
  });
}

void TRulesPanel::ShowColumns(bool Robust) {
  // The captions say what each column counts; their tips say it in full.
  const std::vector<Main::TRuleColumn> Columns = Main::RuleColumns(Robust);
  auto* Header = new QTreeWidgetItem;
  for (int C = 0; C < colCount; ++C) {
    Header->setText(C, ToQ(Columns[C].Caption));
    Header->setToolTip(C, ToQ(Columns[C].Hint));
  }
  FList->setHeaderItem(Header);
  FList->setColumnHidden(colRank, Robust);
  FList->setColumnHidden(colConfidence, !Robust);
}

void TRulesPanel::Show(const Main::TRuleList& State) {
  if (State.Rows == FRows && State.More == FMore && State.Robust == FRobust) return;
  FRows = State.Rows;
  FMore = State.More;
  if (State.Robust != FRobust) ShowColumns(State.Robust);
  FRobust = State.Robust;
  const int Answered = static_cast<int>(std::count_if(State.Rows.begin(), State.Rows.end(),
                                                      [](const auto& R) { return R.Answered; }));
  QString Caption = QStringLiteral("Rules: %1").arg(State.Rows.size() + State.More);
  if (Answered > 0) Caption += QStringLiteral(", %1 answered").arg(Answered);
  FCaption->setText(Caption);

  FFilling = true;
  FList->setUpdatesEnabled(false);
  FList->clear();
  QList<QTreeWidgetItem*> Items;
  const QBrush Marked(QColor(0xff, 0xf0, 0xa0));
  QTreeWidgetItem* FirstAnswered = nullptr;
  for (const Main::TRuleRow& Row : State.Rows) {
    auto* Item = new QTreeWidgetItem({QString::number(Row.Number), ToQ(Row.Rank), ToQ(Row.Full),
                                      ToQ(Row.Correct), ToQ(Row.Confidence), ToQ(Row.Text)});
    Item->setToolTip(colRule, ToQ(Row.Text));
    for (int C = colNumber; C < colRule; ++C) Item->setTextAlignment(C, Qt::AlignRight);
    if (Row.Answered) {
      QFont Bold = FList->font();
      Bold.setBold(true);
      for (int C = 0; C < colCount; ++C) {
        Item->setFont(C, Bold);
        Item->setBackground(C, Marked);
      }
      Item->setData(colNumber, Qt::UserRole, true);
      if (FirstAnswered == nullptr) FirstAnswered = Item;
    }
    Items.push_back(Item);
  }
  if (State.More > 0)
    Items.push_back(new QTreeWidgetItem({QString(), QString(), QString(), QString(), QString(),
                                         QStringLiteral("... and %1 more").arg(State.More)}));
  FList->addTopLevelItems(Items);
  FList->setUpdatesEnabled(true);
  FFilling = false;
  if (FirstAnswered != nullptr) FList->scrollToItem(FirstAnswered);
}

}  // namespace Gui
