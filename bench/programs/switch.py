s = 0
for i in range(1, 12000001):
    k = i % 4
    if k == 0:
        s = s + 1
    elif k == 1:
        s = s + 3
    elif k == 2:
        s = s - 1
    else:
        s = s + 2
print(s)
