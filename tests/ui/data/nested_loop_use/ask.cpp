// Not built: the sample the event-loop check must reject.
int askAndWait(QDialog& box)
{
    return box.exec();
}
